// A view as a table of columns. Each column of a view has an id, a header, a
// width in the window (96-DPI pixels) and the function that writes its cell
// from what the row shows. The window makes its list-view columns from these
// tables, the console its table headers, and the App its rows and the single
// cells it changes; a new column is one entry in its view's table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlws {

enum class ViewMode { Lists, Sites };

// The texts of one row, one per column of its view, in the table's order.
using RowCells = std::vector<std::string>;

template <class Facts, class Id>
struct ViewColumn {
  Id id;
  std::string_view header;
  int width;  // in the window, 96-DPI pixels
  std::string (*cell)(const Facts& facts);
};

// A column as a front end draws its heading, whatever the view.
struct ColumnHeading {
  std::string_view header;
  int width;
};

template <class Facts, class Id>
RowCells cells_of(std::span<const ViewColumn<Facts, Id>> columns, const Facts& facts) {
  RowCells cells;
  cells.reserve(columns.size());
  for (const auto& column : columns) cells.push_back(column.cell(facts));
  return cells;
}

template <class Facts, class Id>
std::vector<ColumnHeading> headings_of(std::span<const ViewColumn<Facts, Id>> columns) {
  std::vector<ColumnHeading> headings;
  for (const auto& column : columns) headings.push_back({column.header, column.width});
  return headings;
}

// Where the column `id` stands in its table; every id has its column.
template <class Facts, class Id>
constexpr std::size_t index_of(std::span<const ViewColumn<Facts, Id>> columns, Id id) {
  return static_cast<std::size_t>(std::ranges::find(columns, id, &ViewColumn<Facts, Id>::id) - columns.begin());
}

// One cell of a row that changed since the rows were last set.
struct CellChange {
  std::size_t row = 0;
  std::size_t column = 0;
  std::string text;
  bool operator==(const CellChange&) const = default;
};

// The headings of a view's columns.
std::vector<ColumnHeading> view_headings(ViewMode view);

}  // namespace qlws
