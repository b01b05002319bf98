#include "main/sites/reconcile_sites.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "main/sites/port_rules.hpp"
#include "main/sites/site_name.hpp"
#include "platform/directory.hpp"
#include "platform/exists_at.hpp"

namespace qlws {

namespace {

// The names of the real sub-directories of `web_dir` that are valid site
// names, untrimmed, in byte order. Links are never sites: serving one would
// publish whatever it points to. A missing web directory has no sites.
Result<std::vector<std::string>> site_directory_names(const std::filesystem::path& web_dir) {
  const auto there = exists_at(web_dir);
  if (there && !*there) return std::vector<std::string>{};
  const auto entries = list_directory(web_dir);
  if (!entries) return fail(entries.error());
  std::vector<std::string> names;
  for (const auto& entry : *entries) {
    if (entry.is_directory && !entry.is_link && validate_site_name(entry.name)) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  // Names that were not valid text can meet in the same replaced form.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool has_record(const AppConfig& config, const std::string& name) {
  return std::ranges::any_of(config.sites, [&](const SiteConfig& site) { return site.name == name; });
}

// Every directory without a record becomes an "auto" site on a port of its own.
Status add_new_sites(AppConfig& config, const std::vector<std::string>& names, const PortProbe& is_free,
                     bool& changed) {
  std::set<std::uint16_t> used{config.port};
  for (const auto& site : config.sites) used.insert(site.port);
  for (const auto& name : names) {
    if (has_record(config, name)) continue;
    const auto port = allocate_port(config.port, used, is_free);
    if (!port) return fail(port.error());
    used.insert(*port);
    config.sites.push_back(SiteConfig{name, *port, PortMode::Auto, true});
    changed = true;
  }
  return {};
}

// In list order, a site whose port is the list port, is held by an earlier
// site or lies outside the range keeps it when the operator chose it and is
// moved when the program did. A moved site never lands on the port of a later
// site either: that one would keep it and the two would collide after all.
Status move_colliding_sites(AppConfig& config, const PortProbe& is_free, bool& changed) {
  std::set<std::uint16_t> held{config.port};
  for (std::size_t i = 0; i < config.sites.size(); ++i) {
    SiteConfig& site = config.sites[i];
    const bool collides = held.contains(site.port) || !check_port_range(site.port);
    if (collides && site.port_mode == PortMode::Auto) {
      std::set<std::uint16_t> avoided = held;
      for (std::size_t later = i + 1; later < config.sites.size(); ++later) avoided.insert(config.sites[later].port);
      const auto port = allocate_port(config.port, avoided, is_free);
      if (!port) return fail(port.error());
      site.port = *port;
      changed = true;
    }
    held.insert(site.port);
  }
  return {};
}

}  // namespace

Result<bool> reconcile_sites(AppConfig& config, const std::filesystem::path& web_dir, const PortProbe& is_free) {
  const auto names = site_directory_names(web_dir);
  if (!names) return fail(names.error());
  bool changed = false;
  const auto gone = std::erase_if(config.sites, [&](const SiteConfig& site) {
    return !std::binary_search(names->begin(), names->end(), site.name);
  });
  if (gone > 0) changed = true;
  if (Status added = add_new_sites(config, *names, is_free, changed); !added) return fail(added.error());
  if (Status moved = move_colliding_sites(config, is_free, changed); !moved) return fail(moved.error());
  return changed;
}

}  // namespace qlws
