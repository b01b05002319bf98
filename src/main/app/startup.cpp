/*
 * Turns the executable's location into the directories and settings a run starts with. The
 * directory from find_program_dir is the base for prepare_directories, whose paths
 * load_startup_config then uses to read the settings and reconcile the sites with web_dir, so the
 * three are called in that order.
 */
#include "main/app/startup.hpp"

#include "common/paths.hpp"
#include "main/sites/reconcile_sites.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace qlws {

Result<std::filesystem::path> find_program_dir() {
  auto exe = executable_path();
  if (!exe || !exe->has_parent_path()) return fail("无法确定程序目录");
  return exe->parent_path();
}

Result<AppPaths> prepare_directories(const std::filesystem::path& program_dir) {
  AppPaths paths{program_dir, program_dir / path_from_utf8("列表目录"),
                 program_dir / path_from_utf8("网页目录")};
  for (const auto& dir : {paths.list_dir, paths.web_dir}) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A directory that already exists sets no error, so later runs pass through here unchanged.
    if (ec) return fail(os_error_text(ec));
  }
  return paths;
}

StartupConfig load_startup_config(const AppPaths& paths, const PortProbe& is_free) {
  return load_startup_config(paths, is_free, CloudAddressRule::https_only);
}

StartupConfig load_startup_config(const AppPaths& paths, const PortProbe& is_free, CloudAddressRule rule) {
  StartupConfig loaded = load_config_at_start(paths.program_dir, rule);
  AppConfig& config = loaded.config;
  // The copy is taken first because reconcile_sites works on `config` itself and may have changed
  // part of the list before it fails.
  const std::vector<SiteConfig> before = config.sites;
  auto changed = reconcile_sites(config, paths.web_dir, is_free);
  if (!changed) {
    config.sites = before;  // a failed reconciliation leaves the old site list in effect
  } else if (*changed) {
    (void)save_config(config, paths.program_dir);
  }
  return loaded;
}

}  // namespace qlws
