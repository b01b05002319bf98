// The list view and the site view as rows of text, rebuilt from the disk and
// the settings, and the single cells that visits change.
#include <set>

#include "common/paths.hpp"
#include "common/time/utc8.hpp"
#include "list_files/catalogue.hpp"
#include "list_files/list_names.hpp"
#include "main/app/app.hpp"
#include "main/session/login_state.hpp"

namespace qlws {

namespace {

// Counted from zero, the fifth cell. Both refresh functions below put the visit count there, so a
// change to their column order must be matched here.
constexpr std::size_t kVisitColumn = 4;

// The visits of a list file; none for a name without a visit key of its own.
std::uint64_t count_of(const AppConfig& config, std::string_view rel_name) {
  const auto key = list_visit_key(rel_name);
  if (!key) return 0;
  auto it = config.visit_counts.find(key->text());
  return it == config.visit_counts.end() ? 0 : it->second;
}

// The first of the entry files the site view names that exists.
std::string entry_file(const std::filesystem::path& site_dir) {
  for (const char* name : {"index.html", "index.htm", "default.htm"}) {
    // The error_code form does not throw: a file that cannot be examined counts as absent and the
    // next name is tried.
    std::error_code ec;
    if (std::filesystem::is_regular_file(site_dir / name, ec)) return name;
  }
  return "-";
}

}  // namespace

// `rows` and state_.list_rows grow in step, one push each per row, so an index from the front end
// names the same entry in both. list_row_at and apply_visit depend on this. When the scan fails,
// both are left empty.
void App::refresh_list_view() {
  state_.list_rows.clear();
  std::vector<RowCells> rows;
  auto catalogue = scan_catalogue(state_.paths.list_dir);
  if (!catalogue) {
    ui_.set_list_rows(rows);
    return;
  }
  const bool logged_in = is_logged_in(state_.config);
  save_unsaved_visit_counts();  // the rows show the counts as config.json has them
  const AppConfig stored = load_config(state_.paths.program_dir);
  // Logged out, the empty map makes each file count as not synced, so its last cell reads "未登录"
  // whatever the stored map holds.
  const CloudMap cloud_map = logged_in ? stored.cloud_map : CloudMap{};
  for (const ListEntry& entry : *catalogue) {
    const bool synced = cloud_map.contains(entry.rel_name);
    rows.push_back({synced ? "本地&云端" : "本地", entry.file_name, time_text(entry.modified),
                    size_text(entry.size), std::to_string(count_of(stored, entry.rel_name)),
                    synced ? "已同步" : (logged_in ? "未上传" : "未登录")});
    state_.list_rows.push_back(LocalListRow{entry.rel_name});
  }
  if (logged_in) {
    std::set<std::string> local_names;
    std::set<std::uint64_t> local_ids;
    for (const ListEntry& entry : *catalogue) local_names.insert(entry.rel_name);
    for (const auto& [name, cloud] : cloud_map) {
      // Ids are collected as well as names because a cached item may carry another name than the
      // local file it belongs to. If local file A is mapped to id 7, a cached item with id 7 named
      // B gets no second row, while an item with an unmatched id and name becomes a cloud-only
      // row.
      if (local_names.contains(name)) local_ids.insert(cloud.id);
    }
    for (const RemoteListItem& item : stored.remote_cache) {
      if (local_ids.contains(item.id) || local_names.contains(item.name)) continue;
      rows.push_back({"云端", item.name,
                      item.updated_at == 0 ? "-" : time_text(ticks_from_unix_seconds(item.updated_at)),
                      size_text(item.file_size), std::to_string(item.visit_count), "云端"});
      state_.list_rows.push_back(CloudOnlyRow{item});
    }
  }
  ui_.set_list_rows(rows);
}

void App::refresh_site_view() {
  state_.site_rows.clear();
  std::vector<RowCells> rows;
  for (const SiteConfig& site : state_.config.sites) {
    // A running server outranks the flag: "运行中" is shown whenever one exists, and `enabled` only
    // tells the two stopped states apart.
    const bool running = state_.site_servers.contains(site.name);
    rows.push_back({site.name, std::to_string(site.port),
                    running ? "运行中" : (site.enabled ? "已停止" : "已停用"),
                    entry_file(state_.paths.web_dir / path_from_utf8(site.name)),
                    std::to_string(state_.config.site_visit_total(site.name)),
                    site.enabled ? "是" : "否"});
    state_.site_rows.push_back(site.name);
  }
  ui_.set_site_rows(rows);
}

void App::set_service_state(bool listening) { ui_.set_service_state(listening); }

// Adds the visits to the counters in memory and notes which row is affected; no cell is drawn
// until show_visit_counts runs.
void App::apply_visit(const ServiceId& service, std::string_view path, std::uint64_t visits) {
  if (service.is_list()) {
    const VisitKey key(path);
    const std::uint64_t count = state_.config.record_visit(key, visits);
    unsaved_visits_ += visits;
    for (std::size_t row = 0; row < state_.list_rows.size(); ++row) {
      const auto* local = std::get_if<LocalListRow>(&state_.list_rows[row]);
      // Rows are matched by visit key rather than by file name, the form in which the visit was
      // counted. Cloud-only rows are passed over, and a name without a key of its own matches
      // nothing.
      if (local && list_visit_key(local->rel_name) == key) {
        // Holds the new total, not the increase, so a later visit simply replaces it: totals of 5
        // and then 7 leave one write of 7.
        visited_list_rows_[row] = count;
        break;
      }
    }
    return;
  }
  const std::string& site = service.site;
  state_.config.record_visit(VisitKey::of_site(site, path), visits);
  unsaved_visits_ += visits;
  // The visits are already recorded at this point. With the list view showing, there is no site
  // cell to update, and refresh_site_view reads the totals afresh when it next runs.
  if (state_.view_mode != ViewMode::Sites) return;
  for (std::size_t row = 0; row < state_.site_rows.size(); ++row) {
    if (state_.site_rows[row] == site) {
      visited_site_rows_.insert(row);
      break;
    }
  }
}

void App::show_visit_counts() {
  // A busy server brings thousands of visits a tick; each cell is written once.
  for (const auto& [row, count] : visited_list_rows_) ui_.set_list_cell(row, kVisitColumn, std::to_string(count));
  // Site rows are kept without a count because visits to different paths add up to one total,
  // which is worked out once here. The bounds check covers a site list that became shorter after
  // the row was noted.
  for (std::size_t row : visited_site_rows_) {
    if (row < state_.site_rows.size()) {
      ui_.set_site_cell(row, kVisitColumn, std::to_string(state_.config.site_visit_total(state_.site_rows[row])));
    }
  }
  visited_list_rows_.clear();
  visited_site_rows_.clear();
}

}  // namespace qlws
