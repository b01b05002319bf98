// The crash keep-alive end to end: a test build of the window program (the
// same entry, whose watchdog restarts it within a second and gives up after
// three restarts, see tests/programs/update_test_build.cpp) runs in a
// directory of its own with the Run value set, as the check box leaves it.
// The test ends it from outside as a crash, a kill or a hang would, and
// looks at what runs, what serves and what the log says.
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <iostream>

#include "common/product.hpp"
#include "main/watchdog/crash_dumps.hpp"
#include "main/watchdog/last_run.hpp"
#include "main/win32/layout.hpp"
#include "main/win32/main_window.hpp"
#include "platform/autostart.hpp"
#include "support/fake_http_server.hpp"
#include "support/http_client.hpp"
#include "support/win32/program_processes.hpp"
#include "support/win32/run_value.hpp"
#include "update/trusted_roots.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr DWORD kAccessViolation = 0xC0000005;
constexpr int kExitProgram = 100;

struct Running {
  DWORD pid = 0;
  HWND window = nullptr;
};

class KeepAlive : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& tls = update_tls_fixture();
    if (!tls) GTEST_SKIP() << "run through ctest: the manifest is on a CTest fixture";
    ASSERT_TRUE(tls_trusted()) << "the test CA could not be trusted";
    // The build is up to date, and an address service answers: nothing at the
    // start waits for a person.
    manifest_ = tls->files_dir / QLWS_KEEP_ALIVE_MANIFEST_NAME;
    write_file(manifest_, R"({"version": "1.9.0", "url": ""})");
    address_.answer("/", FakeResponse{200, "1.2.3.4"});
    std::filesystem::copy_file(path_from_utf8(QLWS_KEEP_ALIVE_BUILD_PATH), exe_);
    write_file(dir_ / "列表目录/servers.txt", "127.0.0.1:7000\n");
    AppConfig config;
    config.port = port_;
    config.address_services = {address_.url("/")};
    ASSERT_TRUE(save_config(config, dir_.path()));
  }

  void TearDown() override {
    end_processes_in(dir_.path());
    std::error_code ignored;
    if (!manifest_.empty()) std::filesystem::remove(manifest_, ignored);
  }

  // The program of the directory that shows its main window, other than `old`.
  std::optional<Running> program(DWORD old = 0) const {
    for (HANDLE process : processes_in(dir_.path())) {
      const DWORD pid = GetProcessId(process);
      CloseHandle(process);
      if (pid == old) continue;
      struct Search {
        DWORD pid;
        HWND found;
      } search{pid, nullptr};
      EnumWindows(
          [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (owner == s.pid && std::wstring_view(name) == win::kMainWindowClass) s.found = window;
            return s.found == nullptr;
          },
          reinterpret_cast<LPARAM>(&search));
      if (search.found) return Running{pid, search.found};
    }
    return std::nullopt;
  }

  // Starts the program as a logon with the box set would (its Run value
  // written) and waits until it serves under its watchdog.
  std::optional<Running> start_watched() {
    run_value_.emplace(exe_);
    started_.reset(start_program(exe_));
    if (!started_) return std::nullopt;
    return wait_for_serving();
  }

  // Waits for a program other than `old` that serves the list file and is
  // watched (two processes: it and its watchdog).
  std::optional<Running> wait_for_serving(DWORD old = 0, std::chrono::milliseconds limit = 60s) const {
    std::optional<Running> found;
    wait_until(
        [&] {
          found = program(old);
          return found && http_get(port_, "/servers.txt").status == 200 && count_processes_in(dir_.path()) == 2;
        },
        limit);
    return found;
  }

  // The activity log of the program's window.
  std::string log_of(const Running& running) const {
    return text_across(child_of_class(running.window, L"RICHEDIT50W"));
  }
  bool log_shows(const Running& running, const std::string& line) const {
    return wait_until([&] { return log_of(running).find(line) != std::string::npos; }, 20s);
  }

  static void end_with(DWORD pid, DWORD status) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, status);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
  }

  // A real crash in the program: a thread of its own that runs address 0.
  static void crash(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    ASSERT_NE(process, nullptr);
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    CloseHandle(thread);
    EXPECT_EQ(exit_status(process, 120s), kAccessViolation);  // Wine's dbghelp takes its time
    CloseHandle(process);
  }

  // "退出" through the close box; the program and its watchdog end.
  void exit_program(const Running& running) const {
    PostMessageW(running.window, WM_CLOSE, 0, 0);
    HWND choice = wait_for_other_window(std::string(kProductTitle));
    ASSERT_NE(choice, nullptr);
    PostMessageW(choice, TDM_CLICK_BUTTON, kExitProgram, 0);
    EXPECT_TRUE(wait_until([&] { return count_processes_in(dir_.path()) == 0; }));
  }

  TempDir dir_;
  std::filesystem::path exe_ = dir_ / "quorlo_list_web_server.exe";
  std::uint16_t port_ = free_service_port();
  FakeHttpServer address_;
  std::filesystem::path manifest_;
  std::optional<RunValue> run_value_;
  Process started_{nullptr, &CloseHandle};
};

TEST_F(KeepAlive, AProgramEndedWithoutItsExitComesBackAndSaysHow) {
  auto first = start_watched();
  ASSERT_TRUE(first);

  // Killed with a crash's status.
  const auto killed_at = Clock::now();
  end_with(first->pid, kAccessViolation);
  auto second = wait_for_serving(first->pid);
  ASSERT_TRUE(second);
  const auto back_after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed_at);
  std::cout << "[ measured ] from the kill to the restarted program serving (restart delay 200 ms): "
            << back_after.count() << " ms\n";
  RecordProperty("crash_to_serving_ms", static_cast<int>(back_after.count()));
  EXPECT_TRUE(log_shows(*second, "[警告] 上次运行异常结束（异常代码 0xC0000005），闪退保活已自动重新启动本程序"))
      << log_of(*second);

  // Killed with status 0: still not its own exit.
  end_with(second->pid, 0);
  auto third = wait_for_serving(second->pid);
  ASSERT_TRUE(third);
  EXPECT_TRUE(log_shows(*third, "上次运行异常结束（退出代码 0），闪退保活已自动重新启动本程序")) << log_of(*third);

  // A real crash: the handler writes a minidump, and the next start names it.
  const auto crashed_at = Clock::now();
  crash(third->pid);
  auto fourth = wait_for_serving(third->pid);
  ASSERT_TRUE(fourth);
  const auto dumped_and_back = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - crashed_at);
  std::cout << "[ measured ] from a real crash (its minidump written) to the restarted program serving: "
            << dumped_and_back.count() << " ms\n";
  const auto record = read_last_run(dir_.path());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->end, RunEnd::Crashed);
  ASSERT_FALSE(record->dump.empty());
  EXPECT_TRUE(record->dump.ends_with("-" + std::to_string(third->pid) + ".dmp")) << record->dump;
  EXPECT_EQ(read_file(dir_ / kCrashDumpDirName / record->dump).substr(0, 4), "MDMP");
  EXPECT_TRUE(log_shows(*fourth, "上次运行异常结束（异常代码 0xC0000005，崩溃转储：崩溃转储\\" + record->dump +
                                     "），闪退保活已自动重新启动本程序"))
      << log_of(*fourth);

  // "退出" ends the program and its watchdog: nothing is left to start it again.
  exit_program(*fourth);
}

TEST_F(KeepAlive, TheBoxEndsAndStartsTheWatchdog) {
  auto running = start_watched();
  ASSERT_TRUE(running);
  HWND box = GetDlgItem(running->window, win::kAutostartBox);
  ASSERT_NE(box, nullptr);

  // Cleared: the watchdog ends, and a kill is not undone.
  PostMessageW(box, BM_CLICK, 0, 0);
  EXPECT_TRUE(wait_until([&] { return count_processes_in(dir_.path()) == 1; }));
  EXPECT_FALSE(autostart_enabled());
  // Set again: a watchdog watches again.
  PostMessageW(box, BM_CLICK, 0, 0);
  EXPECT_TRUE(wait_until([&] { return count_processes_in(dir_.path()) == 2; }));
  EXPECT_TRUE(autostart_enabled());
  PostMessageW(box, BM_CLICK, 0, 0);
  EXPECT_TRUE(wait_until([&] { return count_processes_in(dir_.path()) == 1; }));
  end_with(running->pid, kAccessViolation);
  EXPECT_EQ(count_processes_in(dir_.path()), 0u);
}

TEST_F(KeepAlive, ACrashLoopStopsAtTheLimitAndTheNextStartSaysWhy) {
  auto running = start_watched();
  ASSERT_TRUE(running);
  // The build allows three restarts within ten minutes.
  for (int restart = 1; restart <= 3; ++restart) {
    end_with(running->pid, kAccessViolation);
    const DWORD old = running->pid;
    running = wait_for_serving(old);
    ASSERT_TRUE(running) << "restart " << restart;
  }
  end_with(running->pid, kAccessViolation);
  // The watchdog gives up: it ends and starts nothing.
  EXPECT_TRUE(wait_until([&] { return count_processes_in(dir_.path()) == 0; }));
  const auto record = read_last_run(dir_.path());
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->gave_up);
  EXPECT_EQ(record->restarts.size(), 3u);

  // Started by hand: it says why it was not restarted, and is watched again.
  Process by_hand(start_program(exe_), &CloseHandle);
  ASSERT_NE(by_hand, nullptr);
  running = wait_for_serving();
  ASSERT_TRUE(running);
  EXPECT_TRUE(log_shows(*running,
                        "[警告] 上次运行异常结束（异常代码 0xC0000005）；短时间内已自动重启 3 次仍未恢复，"
                        "闪退保活已停止自动重启"))
      << log_of(*running);
  exit_program(*running);
}

TEST_F(KeepAlive, AWindowThatStopsAnsweringIsEndedAndStartedAgain) {
  auto running = start_watched();
  ASSERT_TRUE(running);
  const DWORD window_thread = GetWindowThreadProcessId(running->window, nullptr);
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, window_thread);
  ASSERT_NE(thread, nullptr);
  const auto stopped_at = Clock::now();
  ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
  CloseHandle(thread);
  // The build's hang limit is four seconds.
  auto restarted = wait_for_serving(running->pid);
  ASSERT_TRUE(restarted);
  EXPECT_GE(Clock::now() - stopped_at, 4s);
  EXPECT_EQ(read_last_run(dir_.path())->end, RunEnd::Hung);
  EXPECT_TRUE(log_shows(*restarted, "[警告] 上次运行时主窗口停止响应，已被闪退保活结束，闪退保活已自动重新启动本程序"))
      << log_of(*restarted);
  exit_program(*restarted);
}

}  // namespace
}  // namespace qlws::test
