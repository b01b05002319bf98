// Shows the window program with some list files, a site and log lines in a
// directory of sample data, for a screenshot. Run by tools/scene/run window;
// it writes "ready" into the directory once the window is drawn and ends when
// a file "done" appears there (or after two minutes).
#include <windows.h>

#include "../scene/scene_support.hpp"
#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "main/win32/toolkit.hpp"
#include "main/win32/window_program.hpp"

using namespace qlws;

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path dir = argv[1];
  if (!win::init_toolkit()) return 1;
  auto paths = prepare_directories(dir);
  if (!paths) return 1;
  scene::write(paths->list_dir / path_from_utf8("servers.txt"), "127.0.0.1:7000\n");
  scene::write(paths->list_dir / path_from_utf8("一区.txt"), "[一区]\n1.2.3.4:7000\n");
  scene::write(paths->list_dir / path_from_utf8("南区/二区.txt"), "[二区]\n5.6.7.8:7000\n");
  scene::write(paths->web_dir / path_from_utf8("官网/index.html"), "<h1>官网</h1>");
  AppConfig config;
  config.port = 9588;
  config.visit_counts = {{"servers.txt", 1280}, {"一区.txt", 356}};
  config.sites = {SiteConfig{"官网", 9589, PortMode::Auto, true}};
  (void)save_config(config, paths->program_dir);

  AppOptions options;
  options.discover_address = [](HttpCancel&) { return std::optional<std::string>("203.0.113.7"); };
  options.autostart = AutostartPort{[] { return true; }, [](bool) { return Status{}; }};
  win::WindowProgram program(*paths, load_startup_config(*paths), options);
  if (!program.start()) return 1;
  program.app().log().append(LogLevel::Info, "[列表] 198.51.100.23:52110 请求 servers.txt（/servers.txt），返回 200");
  program.app().log().append(LogLevel::Info, "已导入 2 个文件到列表目录");
  program.app().log().append(LogLevel::Warning, "站点「测试」启动失败：端口 9590 已被占用");
  program.app().refresh_views();
  scene::show_until_done(dir, program.window().handle());
  program.shut_down();
  return 0;
}
