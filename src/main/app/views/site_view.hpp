// The site view's model: a row for every site of the settings, in their
// order; what each row shows, its columns, and the cells that changed since
// the rows were last shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/app/views/view_columns.hpp"
#include "main/app/views/view_rows.hpp"
#include "settings/app_config.hpp"

namespace qlws {

enum class SiteState { Running, Stopped, Disabled };

// What a row shows.
struct SiteRowFacts {
  std::string name;
  std::uint16_t port = 0;
  SiteState state = SiteState::Stopped;
  std::string entry;  // the first entry file there is, "-" for none
  std::uint64_t visits = 0;
  bool enabled = true;
};

enum class SiteColumn { Name, Port, State, Entry, Visits, Enabled };

using SiteViewColumn = ViewColumn<SiteRowFacts, SiteColumn>;
std::span<const SiteViewColumn> site_columns();

// The first of the entry files a site view names that exists in `site_dir`,
// or "-".
std::string entry_file_of(const std::filesystem::path& site_dir);

class SiteViewModel {
 public:
  // The rows of `config`'s sites; `running(name)` says whether a site's
  // server runs now, `site_dir(name)` where its files are.
  template <class Running, class SiteDir>
  void rebuild(const AppConfig& config, Running&& running, SiteDir&& site_dir) {
    clear();
    for (const SiteConfig& site : config.sites) {
      const SiteState state = running(site.name) ? SiteState::Running
                              : site.enabled     ? SiteState::Stopped
                                                 : SiteState::Disabled;
      rows_.push_back({site.name, site.port, state, entry_file_of(site_dir(site.name)),
                       config.site_visit_total(site.name), site.enabled});
    }
  }
  void clear() {
    rows_.clear();
    visited_.clear();
  }

  // The name of the site on row `index`.
  std::optional<std::string> site_at(std::size_t index) const;
  std::optional<std::size_t> find(std::string_view name) const;
  std::vector<RowCells> cells() const { return rows_.cells(); }

  // The site on row `row` was visited. Its total is counted again once per
  // tick, by count_visits: a busy site brings thousands of visits a tick,
  // and its total sums the counters of all its pages.
  void mark_visited(std::size_t row) { visited_.insert(row); }
  // Each row marked shows `total(name)` visits now; its cell is among the
  // changes.
  template <class Total>
  void count_visits(Total&& total) {
    for (std::size_t row : visited_) {
      if (const SiteRowFacts* facts = rows_.at(row)) {
        const std::uint64_t count = total(facts->name);
        rows_.change(row, SiteColumn::Visits, [count](SiteRowFacts& changed) { changed.visits = count; });
      }
    }
    visited_.clear();
  }
  std::vector<CellChange> take_changes() { return rows_.take_changes(); }

 private:
  ViewRows<SiteRowFacts, SiteColumn> rows_{site_columns()};
  std::set<std::size_t> visited_;
};

}  // namespace qlws
