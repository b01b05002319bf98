/*
 * Carries out the site operations on the configuration in memory and, for creating and deleting,
 * on the web directory as well. Each operation makes its checks first and touches the site list
 * last, so an early return leaves the list as it was. Sites are matched by exact name, and the
 * list service's own port counts as taken throughout.
 */
#include "main/sites/site_registry.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "common/paths.hpp"
#include "main/sites/home_page.hpp"
#include "main/sites/port_rules.hpp"
#include "main/sites/site_name.hpp"
#include "platform/durable_file.hpp"
#include "platform/exists_at.hpp"
#include "platform/os_error.hpp"
#include "platform/remove_tree.hpp"

namespace qlws {

namespace {

constexpr const char* kNoSuchSite = "站点不存在";

// Starts from the list port, then adds the port of every site, disabled ones included.
std::set<std::uint16_t> ports_in_use(const AppConfig& config) {
  std::set<std::uint16_t> used{config.port};
  for (const auto& site : config.sites) used.insert(site.port);
  return used;
}

}  // namespace

SiteConfig* find_site(AppConfig& config, std::string_view name) {
  const auto it = std::ranges::find(config.sites, name, &SiteConfig::name);
  return it == config.sites.end() ? nullptr : &*it;
}

const SiteConfig* find_site(const AppConfig& config, std::string_view name) {
  const auto it = std::ranges::find(config.sites, name, &SiteConfig::name);
  return it == config.sites.end() ? nullptr : &*it;
}

Result<SiteConfig> create_site(AppConfig& config, const std::filesystem::path& web_dir,
                               std::string_view typed_name, const PortProbe& is_free) {
  const auto name = validate_site_name(typed_name);
  if (!name) return fail(name.error());
  // Built only from a validated name, which holds no separator and is not "..", so the path stays
  // directly under `web_dir`.
  const std::filesystem::path dir = web_dir / path_from_utf8(*name);
  // On a file system that ignores letter case this also finds a directory
  // whose name differs only in case.
  const auto taken = exists_at(dir);
  if (!taken) return fail("创建目录失败：" + taken.error());
  if (find_site(config, *name) || *taken) return fail("站点「" + *name + "」已存在");
  // Chosen before anything is written, so running out of ports leaves no directory behind.
  const auto port = allocate_port(config.port, ports_in_use(config), is_free);
  if (!port) return fail(port.error());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("创建目录失败：" + os_error_text(ec));
  // A failed page leaves the directory behind; the next start makes it a site.
  if (Status written = replace_file_contents(dir / "index.html", home_page_template(*name)); !written) {
    return fail("写入首页失败：" + written.error());
  }
  // The record is added only once the directory and page exist.
  SiteConfig site{*name, *port, PortMode::Auto, true};
  config.sites.push_back(site);
  return site;
}

Status delete_site(AppConfig& config, const std::filesystem::path& web_dir, std::string_view name) {
  if (validate_site_name(name)) {
    const std::filesystem::path dir = web_dir / path_from_utf8(name);
    std::error_code ec;
    // False for a missing directory too, in which case only the record is dropped.
    if (std::filesystem::is_directory(dir, ec)) {
      if (Status removed = remove_tree(dir); !removed) return fail("删除目录失败：" + removed.error());
    }
  }
  // Reached only if no removal failed; after a failure the record stays and the deletion can be
  // tried again.
  std::erase_if(config.sites, [&](const SiteConfig& site) { return site.name == name; });
  return {};
}

Status set_site_port(AppConfig& config, std::string_view name, std::uint16_t port, const PortProbe& is_free) {
  if (Status in_range = check_port_range(port); !in_range) return in_range;
  if (port == config.port) return fail("不能与列表监听端口相同");
  // The site's own record is passed over, so its present port is not reported as another site's.
  const bool taken_by_other = std::ranges::any_of(
      config.sites, [&](const SiteConfig& site) { return site.name != name && site.port == port; });
  if (taken_by_other) return fail("端口 " + std::to_string(port) + " 已被其他站点占用");
  // Also true while this very site is running on the port.
  if (!is_free(port)) return fail("端口 " + std::to_string(port) + " 已被其他程序占用");
  // Looked up after the port checks, so an unknown name with an unusable port gets the port's
  // error.
  SiteConfig* site = find_site(config, name);
  if (!site) return fail(kNoSuchSite);
  site->port = port;
  // Manual mode keeps reconcile_sites from moving the site to another port at start-up.
  site->port_mode = PortMode::Manual;
  return {};
}

Status set_site_enabled(AppConfig& config, std::string_view name, bool enabled) {
  SiteConfig* site = find_site(config, name);
  if (!site) return fail(kNoSuchSite);
  site->enabled = enabled;
  return {};
}

}  // namespace qlws
