// The real window program updating itself. Two test builds of it, 1.9.0 and
// 1.9.1, signed by the test publisher (tests/fixtures/code_signing.py), ask
// for their manifest on the local HTTPS servers (tests/fixtures/tls_server.py,
// see tests/programs/update_test_build.cpp). The 1.9.0 build, started in a
// directory of its own, serves, finds 1.9.1 there, offers it, shows the
// download's progress, checks the download's signature, swaps itself and
// starts the new build, which removes the backup at its start, serves the
// list file and finds itself up to date.
// The check box "开机自启&闪退保活" is on: the old build's watchdog ends with
// it, and the new build runs with a watchdog of its own.
#include <windows.h>
#include <commctrl.h>

#include "common/product.hpp"
#include "main/update/download_progress.hpp"
#include "support/address_services.hpp"
#include "support/http_client.hpp"
#include "support/win32/program_processes.hpp"
#include "support/win32/run_value.hpp"
#include "update/trusted_roots.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

const std::string kCheckTitle = "检查更新";
const std::string kWindowTitle = std::string(kProductTitle) + " V1.9";
constexpr int kStartUpdate = 100;
constexpr int kExitProgram = 100;

// A dialog's texts, its own and its controls', one a line.
std::string dialog_text(HWND dialog) {
  std::string all = text_across(dialog);
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto& all = *reinterpret_cast<std::string*>(data);
        all += '\n';
        all += text_across(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// Waits for a window of another process with this title for which `wanted`
// holds; `seen` gets the texts of the last such window looked at.
HWND wait_for_dialog(const std::string& title, const std::function<bool(HWND, const std::string&)>& wanted,
                     std::string& seen, std::chrono::milliseconds limit = 60s) {
  HWND found = nullptr;
  wait_until(
      [&] {
        for (HWND window : other_windows_titled(title)) {
          seen = dialog_text(window);
          if (wanted(window, seen)) found = window;
        }
        return found != nullptr;
      },
      limit);
  return found;
}

// The files a test puts on the HTTPS servers, taken away again at its end.
struct ServedFiles {
  std::filesystem::path dir;
  std::vector<std::string> names;
  ~ServedFiles() {
    std::error_code ignored;
    for (const auto& name : names) std::filesystem::remove(dir / name, ignored);
  }
};

TEST(WindowProgramUpdate, A190BuildOffersDownloadsAndSwapsInThe191BuildWhichRuns) {
  const auto& tls = update_tls_fixture();
  const std::filesystem::path& signed_builds = code_signing_dir();
  if (!tls || signed_builds.empty()) GTEST_SKIP() << "run through ctest: the servers and signed builds are CTest fixtures";
  ASSERT_TRUE(tls_trusted()) << "the test CA could not be trusted";
  ASSERT_TRUE(signing_root_trusted()) << "the code-signing test root could not be trusted";

  const std::string old_build = read_file(signed_builds / "window-1.9.0.exe");
  const std::string new_build = read_file(signed_builds / "window-1.9.1.exe");
  ASSERT_GT(new_build.size(), 65536u);

  // The manifest names 1.9.1; its executable is held after a quarter until
  // the test has seen the progress dialog.
  const std::string served = "window-update-1.9.1.exe";
  const std::string go = "window-update.go";
  ServedFiles files{tls->files_dir, {QLWS_TEST_MANIFEST_NAME, served, go}};
  std::filesystem::remove(tls->files_dir / go);
  write_file(tls->files_dir / served, new_build);
  write_file(tls->files_dir / QLWS_TEST_MANIFEST_NAME,
             R"({"version": "1.9.1", "url": ")" + TlsFixture::url(tls->trusted, "/files/" + served + "?hold=" + go) +
                 R"(", "notes": "端到端测试的新版本", "pub_date": "2026-12-14"})");

  TempDir dir;
  EndProcessesIn end_left_over{dir.path()};
  const std::filesystem::path exe = dir / "quorlo_list_web_server.exe";
  RunValue run_value(exe);
  write_file(exe, old_build);
  write_file(dir / "列表目录/servers.txt", "127.0.0.1:7000\n");
  AppConfig config;
  config.port = free_service_port();
  config.server_ip = "127.0.0.1";
  config.address_services = {std::string(kSilentAddressService)};
  ASSERT_TRUE(save_config(config, dir.path()));

  Process old_program(start_program(exe), &CloseHandle);
  ASSERT_NE(old_program, nullptr);
  // The program and its watchdog.
  EXPECT_TRUE(wait_until([&] { return count_processes_in(dir.path()) == 2; }));
  std::string seen;
  HWND offer = wait_for_dialog(
      kCheckTitle, [](HWND, const std::string& text) { return text.find("发现新版本 V1.9") != std::string::npos; },
      seen);
  ASSERT_NE(offer, nullptr) << "no offer; last seen:\n" << seen;
  EXPECT_NE(seen.find("当前版本 V1.9"), std::string::npos) << seen;
  EXPECT_NE(seen.find("端到端测试的新版本"), std::string::npos) << seen;
  PostMessageW(offer, TDM_CLICK_BUTTON, kStartUpdate, 0);

  // The download stands within its first quarter: the bar and the text show
  // the same part of the whole.
  ProgressSnapshot whole;
  whole.received = new_build.size();
  whole.total = new_build.size();
  const std::string whole_text = progress_text(whole);  // "已下载 5.1 MB / 5.1 MB（100%）"
  const std::string of_total = whole_text.substr(whole_text.find(" / "), whole_text.find("（") - whole_text.find(" / "));
  int bar = 0;
  HWND progress = wait_for_dialog(
      kCheckTitle,
      [&](HWND dialog, const std::string& text) {
        DWORD_PTR position = 0;
        HWND bar_window = child_of_class(dialog, PROGRESS_CLASSW);
        bar = bar_window && SendMessageTimeoutW(bar_window, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position)
                  ? static_cast<int>(position)
                  : 0;
        return bar > 0 && text.find(of_total + "（" + std::to_string(bar) + "%）") != std::string::npos;
      },
      seen);
  ASSERT_NE(progress, nullptr) << "no progress of" << of_total << "; last seen:\n" << seen;
  EXPECT_LE(bar, 25);
  EXPECT_NE(seen.find("已下载 "), std::string::npos) << seen;
  EXPECT_NE(seen.find("正在下载新版本 V1.9"), std::string::npos) << seen;
  EXPECT_EQ(read_file(exe), old_build);
  EXPECT_TRUE(std::filesystem::exists(dir / "quorlo_list_web_server.exe.new"));
  write_file(tls->files_dir / go, "go");

  // The old program swaps, starts the new one and ends.
  EXPECT_EQ(exit_status(old_program.get(), 60s), 0u);
  EXPECT_EQ(read_file(exe), new_build);

  // The new build serves and finds itself up to date (a 1.9.0 would offer
  // 1.9.1 again).
  HWND main = wait_for_other_window(kWindowTitle);
  ASSERT_NE(main, nullptr);
  HttpResponse response;
  EXPECT_TRUE(wait_until([&] {
    response = http_get(config.port, "/servers.txt");
    return response.status == 200;
  }));
  EXPECT_EQ(response.body, "127.0.0.1:7000\n");
  HWND log_panel = child_of_class(main, L"RICHEDIT50W");
  ASSERT_NE(log_panel, nullptr);
  EXPECT_TRUE(wait_until([&] { return text_across(log_panel).find("已是最新版本（V1.9）") != std::string::npos; }))
      << text_across(log_panel);
  EXPECT_TRUE(other_windows_titled(kCheckTitle).empty());
  // Its start removed the backup (the old program and its watchdog, which
  // run from it, ended right after starting it, long before the new one gets
  // there); no download is left over.
  EXPECT_FALSE(std::filesystem::exists(dir / "quorlo_list_web_server.exe.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir / "quorlo_list_web_server.exe.new"));

  // The new program and its own watchdog; then the close box and "退出程序",
  // which ends both.
  EXPECT_TRUE(wait_until([&] { return count_processes_in(dir.path()) == 2; }));
  PostMessageW(main, WM_CLOSE, 0, 0);
  HWND choice = wait_for_other_window(std::string(kProductTitle));
  ASSERT_NE(choice, nullptr);
  PostMessageW(choice, TDM_CLICK_BUTTON, kExitProgram, 0);
  EXPECT_TRUE(wait_until([&] { return count_processes_in(dir.path()) == 0; }));
}

}  // namespace
}  // namespace qlws::test
