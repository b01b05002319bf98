// The list view and the site view: their models rebuilt from the disk and
// the settings and shown, and the single cells that visits change.
#include "common/paths.hpp"
#include "list_files/catalogue.hpp"
#include "list_files/list_names.hpp"
#include "main/app/app.hpp"
#include "main/session/login_state.hpp"

namespace qlws {

void App::refresh_list_view() {
  auto catalogue = scan_catalogue(state_.paths.list_dir);
  if (!catalogue) {
    list_view_.clear();
    ui_.set_rows(ViewMode::Lists, {});
    return;
  }
  const CloudRecords cloud = cloud_records_->records();
  list_view_.rebuild(*catalogue, is_logged_in(state_.config) ? &cloud : nullptr, state_.config.visit_counts);
  ui_.set_rows(ViewMode::Lists, list_view_.cells());
}

void App::refresh_site_view() {
  site_view_.rebuild(
      state_.config, [this](const std::string& name) { return services_.site_running(name); },
      [this](const std::string& name) { return state_.paths.web_dir / path_from_utf8(name); });
  ui_.set_rows(ViewMode::Sites, site_view_.cells());
}

void App::set_service_state(bool listening) { ui_.set_service_state(listening); }

void App::apply_visit(const ServiceId& service, std::string_view path, std::uint64_t visits) {
  const auto [key, count] = visits_.count(state_.config, service, path, visits);
  if (service.is_list()) {
    if (const auto row = list_view_.find_counted(key)) list_view_.set_visits(*row, count);
  } else if (state_.view_mode == ViewMode::Sites) {
    if (const auto row = site_view_.find(service.site)) site_view_.mark_visited(*row);
  }
}

void App::show_visit_counts() {
  // A busy server brings thousands of visits a tick; each cell is written once.
  for (const CellChange& change : list_view_.take_changes()) {
    ui_.set_cell(ViewMode::Lists, change.row, change.column, change.text);
  }
  site_view_.count_visits([this](const std::string& site) { return state_.config.site_visit_total(site); });
  for (const CellChange& change : site_view_.take_changes()) {
    ui_.set_cell(ViewMode::Sites, change.row, change.column, change.text);
  }
}

}  // namespace qlws
