#include "main/app/views/list_view.hpp"

#include <array>
#include <set>

#include "common/time/utc8.hpp"
#include "list_files/list_names.hpp"

namespace qlws {

namespace {

std::string place_cell(const ListRowFacts& facts) {
  switch (facts.cloud) {
    case ListCloudState::Synced: return "本地&云端";
    case ListCloudState::CloudOnly: return "云端";
    default: return "本地";
  }
}

std::string name_cell(const ListRowFacts& facts) { return facts.file_name; }
std::string modified_cell(const ListRowFacts& facts) { return facts.modified ? time_text(*facts.modified) : "-"; }
std::string size_cell(const ListRowFacts& facts) { return size_text(facts.size); }
std::string visits_cell(const ListRowFacts& facts) { return std::to_string(facts.visits); }

std::string cloud_cell(const ListRowFacts& facts) {
  switch (facts.cloud) {
    case ListCloudState::NotLoggedIn: return "未登录";
    case ListCloudState::NotUploaded: return "未上传";
    case ListCloudState::Synced: return "已同步";
    case ListCloudState::CloudOnly: return "云端";
  }
  return {};
}

constexpr std::array kColumns = {
    ListViewColumn{ListColumn::Place, "类别", 100, place_cell},
    ListViewColumn{ListColumn::FileName, "列表文件", 140, name_cell},
    ListViewColumn{ListColumn::Modified, "修改时间", 150, modified_cell},
    ListViewColumn{ListColumn::Size, "大小", 60, size_cell},
    ListViewColumn{ListColumn::Visits, "访问次数", 70, visits_cell},
    ListViewColumn{ListColumn::Cloud, "云端", 60, cloud_cell},
};

// The visits of a list file; none for a name without a visit key of its own.
std::uint64_t count_of(const VisitCounts& counts, const std::optional<VisitKey>& key) {
  if (!key) return 0;
  auto it = counts.find(key->text());
  return it == counts.end() ? 0 : it->second;
}

ListRowFacts local_facts(const ListEntry& entry, const CloudRecords* cloud, std::uint64_t visits) {
  ListCloudState state = ListCloudState::NotLoggedIn;
  if (cloud) state = cloud->map.contains(entry.rel_name) ? ListCloudState::Synced : ListCloudState::NotUploaded;
  return {LocalListRow{entry.rel_name}, entry.file_name, entry.modified, entry.size, visits, state};
}

ListRowFacts cloud_only_facts(const RemoteListItem& item) {
  std::optional<std::uint64_t> updated;
  if (item.updated_at != 0) updated = ticks_from_unix_seconds(item.updated_at);
  return {CloudOnlyRow{item}, item.name, updated, item.file_size, item.visit_count, ListCloudState::CloudOnly};
}

}  // namespace

std::span<const ListViewColumn> list_columns() { return kColumns; }

void ListViewModel::rebuild(const std::vector<ListEntry>& catalogue, const CloudRecords* cloud,
                            const VisitCounts& counts) {
  clear();
  for (const ListEntry& entry : catalogue) {
    const auto key = list_visit_key(entry.rel_name);
    if (key) counted_.try_emplace(key->text(), rows_.size());
    rows_.push_back(local_facts(entry, cloud, count_of(counts, key)));
  }
  if (!cloud) return;
  // A cloud list shows on its own row unless a local file stands for it: by
  // the map's entry, or by its name.
  std::set<std::string> local_names;
  std::set<std::uint64_t> local_ids;
  for (const ListEntry& entry : catalogue) local_names.insert(entry.rel_name);
  for (const auto& [name, copy] : cloud->map) {
    if (local_names.contains(name)) local_ids.insert(copy.id);
  }
  for (const RemoteListItem& item : cloud->cache) {
    if (local_ids.contains(item.id) || local_names.contains(item.name)) continue;
    rows_.push_back(cloud_only_facts(item));
  }
}

std::optional<ListRow> ListViewModel::row_at(std::size_t index) const {
  const ListRowFacts* facts = rows_.at(index);
  if (!facts) return std::nullopt;
  return facts->row;
}

std::optional<std::size_t> ListViewModel::find_local(std::string_view rel_name) const {
  return rows_.find_if([&](const ListRowFacts& facts) {
    const auto* local = std::get_if<LocalListRow>(&facts.row);
    return local && local->rel_name == rel_name;
  });
}

std::optional<std::size_t> ListViewModel::find_counted(const VisitKey& key) const {
  const auto it = counted_.find(key.text());
  if (it == counted_.end()) return std::nullopt;
  return it->second;
}

void ListViewModel::set_visits(std::size_t row, std::uint64_t count) {
  rows_.change(row, ListColumn::Visits, [count](ListRowFacts& facts) { facts.visits = count; });
}

}  // namespace qlws
