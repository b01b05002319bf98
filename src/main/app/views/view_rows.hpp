// The rows of a view as what each shows (its facts), rendered through the
// view's column table, and the cells changed since the rows were last shown,
// by row and column id. Both view models keep their rows in one of these.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "main/app/views/view_columns.hpp"

namespace qlws {

template <class Facts, class Id>
class ViewRows {
 public:
  using Columns = std::span<const ViewColumn<Facts, Id>>;

  explicit ViewRows(Columns columns) : columns_(columns) {}

  void clear() {
    facts_.clear();
    changed_.clear();
  }
  void push_back(Facts facts) { facts_.push_back(std::move(facts)); }

  std::size_t size() const { return facts_.size(); }
  const std::vector<Facts>& facts() const { return facts_; }
  const Facts* at(std::size_t row) const { return row < facts_.size() ? &facts_[row] : nullptr; }
  // The first row whose facts `holds`.
  template <class Holds>
  std::optional<std::size_t> find_if(Holds&& holds) const {
    for (std::size_t row = 0; row < facts_.size(); ++row) {
      if (holds(facts_[row])) return row;
    }
    return std::nullopt;
  }

  // Changes what row `row` shows through `change(facts)`; the cell of
  // column `column` is among the changes then.
  template <class Change>
  void change(std::size_t row, Id column, Change&& change) {
    if (row >= facts_.size()) return;
    std::forward<Change>(change)(facts_[row]);
    changed_.insert({row, column});
  }

  std::vector<RowCells> cells() const {
    std::vector<RowCells> rows;
    rows.reserve(facts_.size());
    for (const Facts& facts : facts_) rows.push_back(cells_of(columns_, facts));
    return rows;
  }

  // The cells changed since the last call, each once, with its text now.
  std::vector<CellChange> take_changes() {
    std::vector<CellChange> changes;
    for (const auto& [row, id] : changed_) {
      const std::size_t column = index_of(columns_, id);
      changes.push_back({row, column, columns_[column].cell(facts_[row])});
    }
    changed_.clear();
    return changes;
  }

 private:
  Columns columns_;
  std::vector<Facts> facts_;
  std::set<std::pair<std::size_t, Id>> changed_;
};

}  // namespace qlws
