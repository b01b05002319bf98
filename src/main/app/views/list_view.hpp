// The list view's model: a row for every list file of the catalogue, then
// one for every cloud list that no local file stands for (logged in only);
// what each row shows, its columns, and the cells that changed since the
// rows were last shown.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "common/names/visit_key.hpp"
#include "list_files/catalogue.hpp"
#include "main/app/views/view_columns.hpp"
#include "main/app/views/view_rows.hpp"
#include "settings/cloud_records.hpp"

namespace qlws {

// What a row is: a local list file, or a list that exists only in the cloud.
struct LocalListRow {
  std::string rel_name;
};
struct CloudOnlyRow {
  RemoteListItem item;
};
using ListRow = std::variant<LocalListRow, CloudOnlyRow>;

enum class ListCloudState { NotLoggedIn, NotUploaded, Synced, CloudOnly };

// What a row shows.
struct ListRowFacts {
  ListRow row;
  std::string file_name;
  std::optional<std::uint64_t> modified;  // 100-ns ticks since 1601 UTC; none: not known
  std::uint64_t size = 0;
  std::uint64_t visits = 0;
  ListCloudState cloud = ListCloudState::NotLoggedIn;
};

enum class ListColumn { Place, FileName, Modified, Size, Visits, Cloud };

using ListViewColumn = ViewColumn<ListRowFacts, ListColumn>;
std::span<const ListViewColumn> list_columns();

using VisitCounts = std::map<std::string, std::uint64_t>;

class ListViewModel {
 public:
  // The rows of the catalogue with their counts, and with `cloud` (null when
  // logged out) their cloud state and the cloud-only lists.
  void rebuild(const std::vector<ListEntry>& catalogue, const CloudRecords* cloud, const VisitCounts& counts);
  void clear() {
    rows_.clear();
    counted_.clear();
  }

  std::size_t size() const { return rows_.size(); }
  std::optional<ListRow> row_at(std::size_t index) const;
  const std::vector<ListRowFacts>& facts() const { return rows_.facts(); }
  std::vector<RowCells> cells() const { return rows_.cells(); }
  // The row of the local list file `rel_name`.
  std::optional<std::size_t> find_local(std::string_view rel_name) const;
  // The row of the local list file whose visits are counted under `key`.
  std::optional<std::size_t> find_counted(const VisitKey& key) const;

  // The row now shows `count` visits; its cell is among the changes.
  void set_visits(std::size_t row, std::uint64_t count);
  // The cells changed since the last call (each cell once, with its last text).
  std::vector<CellChange> take_changes() { return rows_.take_changes(); }

 private:
  ViewRows<ListRowFacts, ListColumn> rows_{list_columns()};
  // The row of each visit key: a busy server brings thousands of visits a
  // tick, each looked up here.
  std::unordered_map<std::string, std::size_t> counted_;
};

}  // namespace qlws
