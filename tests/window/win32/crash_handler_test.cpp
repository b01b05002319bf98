// The window program's crash handler, in a small program that installs it
// as the program does and crashes on request (tests/programs/crash.cpp): a
// minidump in 崩溃转储 with the process id in its name, the newest five
// kept, and an end with the exception's code that waits for nobody.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "common/paths.hpp"
#include "main/watchdog/crash_dumps.hpp"
#include "main/win32/crash_handler.hpp"
#include "main/win32/wide.hpp"
#include "support/temp_dir.hpp"
#include "support/win32/program_processes.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

constexpr DWORD kAccessViolation = 0xC0000005;

class CrashHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(path_from_utf8(QLWS_CRASH_PROGRAM_PATH), exe_);
  }
  void TearDown() override { end_processes_in(dir_.path()); }

  // Runs the program; its exit status and process id.
  std::pair<std::optional<DWORD>, DWORD> crash(const char* how) {
    std::wstring line = L"\"" + exe_.native() + L"\" " + win::wide(how);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!create_process(exe_.c_str(), line, FALSE, 0, nullptr, dir_.path().c_str(), startup, process)) {
      return {std::nullopt, 0};
    }
    CloseHandle(process.hThread);
    const auto status = exit_status(process.hProcess, 120s);  // Wine's dbghelp takes its time
    CloseHandle(process.hProcess);
    return {status, process.dwProcessId};
  }

  std::vector<std::string> dumps() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dumps_, ec)) {
      names.push_back(path_to_utf8(entry.path().filename()));
    }
    std::ranges::sort(names);
    return names;
  }

  TempDir dir_;
  std::filesystem::path exe_ = dir_ / "qlws_crash.exe";
  std::filesystem::path dumps_ = dir_ / kCrashDumpDirName;
};

TEST_F(CrashHandler, ACrashWritesAMinidumpAndTheNewestFiveAreKept) {
  const std::vector<std::string> old = {"20240101-000000-1.dmp", "20240102-000000-2.dmp", "20240103-000000-3.dmp",
                                        "20240104-000000-4.dmp", "20240105-000000-5.dmp"};
  for (const auto& name : old) write_file(dumps_ / name, "old");
  write_file(dumps_ / "readme.txt", "not a dump");

  const auto [status, pid] = crash("fault");
  EXPECT_EQ(status, kAccessViolation);
  auto names = dumps();
  ASSERT_EQ(names.size(), 6u);  // five dumps and the other file
  EXPECT_EQ(names[0], old[1]);  // the oldest went
  EXPECT_EQ(names[5], "readme.txt");
  const std::string& fresh = names[4];
  EXPECT_TRUE(fresh.ends_with("-" + std::to_string(pid) + ".dmp")) << fresh;
  EXPECT_EQ(read_file(dumps_ / fresh).substr(0, 4), "MDMP");
}

TEST_F(CrashHandler, AnUncaughtCppExceptionEndsAtOnceWithADump) {
  // No "Runtime Error" box waits for a person: the program ends by itself.
  const auto [status, pid] = crash("throw");
  EXPECT_EQ(status, win::kUncaughtCppException);
  const auto names = dumps();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with("-" + std::to_string(pid) + ".dmp")) << names[0];
  EXPECT_EQ(read_file(dumps_ / names[0]).substr(0, 4), "MDMP");
}

}  // namespace
}  // namespace qlws::test
