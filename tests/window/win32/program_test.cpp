// The real window program, started in a directory of its own: with no
// network and a stored address it serves at once and asks nothing; a second
// start; the exit chosen in the close dialog.
#include <windows.h>
#include <commctrl.h>

#include "common/product.hpp"
#include "support/installed_program.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

const std::string kTitle(kProductTitle);
const std::string kWindowTitle = kTitle + " V1.9";

std::filesystem::path window_program() { return path_from_utf8(QLWS_WINDOW_PROGRAM_PATH); }

// What a logon right after a reboot meets before the network is up: the
// maker's manifest cannot be had (its host does not resolve) and no address
// service answers. The list is served within seconds with no dialog
// answered; what became of the update check and the address in use are
// lines in the log. (This build is unsigned and names no trusted publisher:
// it asks no manifest and says why; a build with a publisher says that the
// manifest could not be had.)
TEST(WindowProgram, WithoutNetworkItServesAtOnceAsksNothingHandsOverToASecondStartAndExits) {
  TempDir dir;
  write_file(dir / "列表目录/servers.txt", "127.0.0.1:7000\n");
  AppConfig config;
  config.port = free_service_port();
  const std::filesystem::path exe = install_program(window_program(), dir.path(), config);

  auto first = ChildProcess::start(exe);
  HttpResponse response;
  ASSERT_TRUE(wait_until([&] {
    response = http_get(config.port, "/servers.txt");
    return response.status == 200;
  }, std::chrono::seconds(30)));
  EXPECT_EQ(response.body, "127.0.0.1:7000\n");
  HWND main = wait_for_other_window(kWindowTitle);
  ASSERT_NE(main, nullptr);
  HWND log_panel = child_of_class(main, L"RICHEDIT50W");
  ASSERT_NE(log_panel, nullptr);
  const std::string update_line =
      kTrustedUpdatePublisher.empty() ? "自动更新已关闭：当前程序没有有效的数字签名" : "[警告] 更新获取失败：";
  std::string log;
  EXPECT_TRUE(wait_until([&] {
    log = text_across(log_panel);
    return log.find(update_line) != std::string::npos &&
           log.find("请确认填写的是当前服务器可访问的 IP，并检查端口及防火墙。") != std::string::npos;
  })) << log;
  EXPECT_NE(log.find("未能获取公网 IP，当前使用手填服务器地址：198.51.100.7"), std::string::npos) << log;
  EXPECT_NE(log.find("[列表] HTTP 已启动 http://198.51.100.7:" + std::to_string(config.port)), std::string::npos)
      << log;
  // No dialog came, and none waits: the window takes its messages.
  EXPECT_TRUE(other_windows_titled("检查更新").empty());
  EXPECT_TRUE(other_windows_titled("填写服务器 IP").empty());
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(load_config(dir.path()).server_ip, "198.51.100.7");

  // A second start, with the first one's window hidden: it brings the window
  // back, says so and ends.
  ShowWindow(main, SW_HIDE);
  ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(main); }));
  auto second = ChildProcess::start(exe);
  HWND notice = wait_for_other_window(kTitle);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(wait_until([&] { return IsWindowVisible(main) != FALSE; }));
  PostMessageW(notice, TDM_CLICK_BUTTON, 1, 0);
  EXPECT_EQ(second->wait(std::chrono::seconds(30)), 0);

  // The close box, then "退出程序".
  PostMessageW(main, WM_CLOSE, 0, 0);
  HWND choice = wait_for_other_window(kTitle);
  ASSERT_NE(choice, nullptr);
  PostMessageW(choice, TDM_CLICK_BUTTON, 100, 0);
  EXPECT_EQ(first->wait(std::chrono::seconds(30)), 0);
  EXPECT_EQ(http_get(config.port, "/servers.txt").status, 0);
}

}  // namespace
}  // namespace qlws::test
