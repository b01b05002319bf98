#include "main/app/views/site_view.hpp"

#include <array>
#include <system_error>

namespace qlws {

namespace {

std::string name_cell(const SiteRowFacts& facts) { return facts.name; }
std::string port_cell(const SiteRowFacts& facts) { return std::to_string(facts.port); }

std::string state_cell(const SiteRowFacts& facts) {
  switch (facts.state) {
    case SiteState::Running: return "运行中";
    case SiteState::Stopped: return "已停止";
    case SiteState::Disabled: return "已停用";
  }
  return {};
}

std::string entry_cell(const SiteRowFacts& facts) { return facts.entry; }
std::string visits_cell(const SiteRowFacts& facts) { return std::to_string(facts.visits); }
std::string enabled_cell(const SiteRowFacts& facts) { return facts.enabled ? "是" : "否"; }

constexpr std::array kColumns = {
    SiteViewColumn{SiteColumn::Name, "站点", 160, name_cell},
    SiteViewColumn{SiteColumn::Port, "端口", 70, port_cell},
    SiteViewColumn{SiteColumn::State, "状态", 90, state_cell},
    SiteViewColumn{SiteColumn::Entry, "入口", 130, entry_cell},
    SiteViewColumn{SiteColumn::Visits, "访问", 70, visits_cell},
    SiteViewColumn{SiteColumn::Enabled, "启用", 60, enabled_cell},
};

}  // namespace

std::span<const SiteViewColumn> site_columns() { return kColumns; }

std::string entry_file_of(const std::filesystem::path& site_dir) {
  for (const char* name : {"index.html", "index.htm", "default.htm"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(site_dir / name, ec)) return name;
  }
  return "-";
}

std::optional<std::string> SiteViewModel::site_at(std::size_t index) const {
  const SiteRowFacts* facts = rows_.at(index);
  if (!facts) return std::nullopt;
  return facts->name;
}

std::optional<std::size_t> SiteViewModel::find(std::string_view name) const {
  return rows_.find_if([&](const SiteRowFacts& facts) { return facts.name == name; });
}

}  // namespace qlws
