// The real window program, started in a directory of its own: the address
// dialog, a list file over HTTP, a second start, and the exit chosen in the
// close dialog.
#include <windows.h>
#include <commctrl.h>

#include "common/product.hpp"
#include "support/address_services.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

const std::string kTitle(kProductTitle);
const std::string kWindowTitle = kTitle + " V1.9";

std::filesystem::path window_program() { return path_from_utf8(QLWS_WINDOW_PROGRAM_PATH); }

TEST(WindowProgram, ServesAsksTheAddressHandsOverToASecondStartAndExits) {
  TempDir dir;
  const std::filesystem::path exe = dir / "quorlo_list_web_server.exe";
  std::filesystem::copy_file(window_program(), exe);
  write_file(dir / "列表目录/servers.txt", "127.0.0.1:7000\n");
  AppConfig config;
  config.port = free_service_port();
  config.address_services = {std::string(kSilentAddressService)};
  ASSERT_TRUE(save_config(config, dir.path()));

  auto first = ChildProcess::start(exe);
  // The maker's manifest cannot be reached here: before any window the update
  // check says so, and the start goes on once it is closed.
  HWND update_notice = wait_for_other_window("检查更新");
  ASSERT_NE(update_notice, nullptr);
  PostMessageW(update_notice, TDM_CLICK_BUTTON, IDOK, 0);
  // Nothing answers the address service: the program asks.
  ASSERT_TRUE(answer_address_dialog(L"127.0.0.1"));

  HWND main = wait_for_other_window(kWindowTitle);
  ASSERT_NE(main, nullptr);
  HttpResponse response;
  ASSERT_TRUE(wait_until([&] {
    response = http_get(config.port, "/servers.txt");
    return response.status == 200;
  }));
  EXPECT_EQ(response.body, "127.0.0.1:7000\n");
  EXPECT_EQ(load_config(dir.path()).server_ip, "127.0.0.1");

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
