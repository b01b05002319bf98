// The Windows console edition in a console, as the command prompt gives it
// one: what it prints shows as written whatever the console's code page, a
// Chinese name typed at it arrives whole, the code page is left alone and
// the console's mode is as it was afterwards. And the
// words of its command line keep what the ANSI code page lacks.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/paths.hpp"
#include "common/text/utf8.hpp"
#include "main/console/program_options.hpp"
#include "support/child_process.hpp"
#include "support/installed_program.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"
#include "support/win32/program_processes.hpp"
#include "support/win32/window_driver.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

// A console of the test's own in place of whatever it had (one per test
// program); the test's own output keeps going where it went.
class OwnConsole {
 public:
  OwnConsole() {
    const HANDLE saved[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                            GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    allocated_ = AllocConsole() != 0;
    // Out of sight, so that it takes nothing from the windows of the tests
    // that run beside this one on the same desktop.
    if (HWND window = GetConsoleWindow()) ShowWindow(window, SW_HIDE);
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                         OPEN_EXISTING, 0, nullptr);
    output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_INPUT_HANDLE, saved[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
    SetStdHandle(STD_ERROR_HANDLE, saved[2]);
  }
  // The console stays for the rest of the test program: under Wine, once a
  // program frees a console it allocated, its writes to its own output (the
  // pipe to CTest) fail.
  ~OwnConsole() {
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  bool ready() const { return allocated_ && input_ != INVALID_HANDLE_VALUE && output_ != INVALID_HANDLE_VALUE; }

  // Starts `exe` in its directory with this console as its stdin and stdout.
  HANDLE start(const std::filesystem::path& exe) {
    std::wstring command = L"\"" + exe.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_;
    startup.hStdOutput = output_;
    startup.hStdError = output_;
    PROCESS_INFORMATION process{};
    if (!create_process(exe.c_str(), command, TRUE, 0, nullptr, exe.parent_path().c_str(), startup, process)) {
      return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
  }

  // Keys pressed on the console's keyboard; '\r' is Enter.
  void type(std::wstring_view keys) {
    std::vector<INPUT_RECORD> events;
    for (wchar_t key : keys) {
      for (BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD event{};
        event.EventType = KEY_EVENT;
        event.Event.KeyEvent.bKeyDown = down;
        event.Event.KeyEvent.wRepeatCount = 1;
        event.Event.KeyEvent.wVirtualKeyCode = key == L'\r' ? VK_RETURN : 0;
        event.Event.KeyEvent.uChar.UnicodeChar = key;
        events.push_back(event);
      }
    }
    DWORD written = 0;
    WriteConsoleInputW(input_, events.data(), static_cast<DWORD>(events.size()), &written);
  }

  // The text on the console's screen, a line per row without its trailing blanks.
  std::string screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
    std::wstring text;
    std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD read = 0;
      ReadConsoleOutputCharacterW(output_, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
      std::wstring line(row.data(), read);
      line.erase(line.find_last_not_of(L' ') + 1);
      text += line + L"\n";
    }
    return wide_to_utf8(text);
  }

  DWORD output_mode() const {
    DWORD mode = 0;
    GetConsoleMode(output_, &mode);
    return mode;
  }

 private:
  bool allocated_ = false;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

TEST(ConsoleText, ShowsItsTextTakesTypedNamesAndGivesTheConsoleBack) {
  TempDir dir;
  AppConfig config;
  config.port = free_service_port();
  const auto program = install_program(program_under_test(), dir.path(), std::move(config));
  write_file(dir / "列表目录/南区.txt", "127.0.0.1:7000\n");
  OwnConsole console;
  ASSERT_TRUE(console.ready());
  const UINT code_page = GetConsoleOutputCP();
  const DWORD mode = console.output_mode();
  ASSERT_NE(code_page, static_cast<UINT>(CP_UTF8));

  console.type(L"stats 南区.txt\r");
  const Process process(console.start(program), &CloseHandle);
  ASSERT_NE(process.get(), nullptr);
  EndProcessesIn ended{dir.path()};
  const bool shown = wait_until([&] { return console.screen().find("统计开始：尚无请求") != std::string::npos; }, 30s);
  const std::string screen = console.screen();
  ASSERT_TRUE(shown) << screen;
  EXPECT_NE(screen.find("（列表服务）"), std::string::npos) << screen;
  EXPECT_NE(screen.find("列表文件 南区.txt"), std::string::npos) << screen;
  EXPECT_EQ(GetConsoleOutputCP(), code_page);
  EXPECT_TRUE(console.output_mode() & ENABLE_VIRTUAL_TERMINAL_PROCESSING);

  console.type(L"quit\r");
  EXPECT_EQ(exit_status(process.get(), 30s), 0u) << console.screen();
  EXPECT_EQ(GetConsoleOutputCP(), code_page);
  EXPECT_EQ(console.output_mode(), mode);
}

TEST(ConsoleText, WordsOfTheCommandLineKeepWhatTheCodePageLacks) {
  auto child = ChildProcess::start(program_under_test(), {{"--南区"}, {}, ChildInput::Null});
  EXPECT_EQ(child->wait(60s), kExitUsage);
  EXPECT_NE(child->output().find("未知的参数：--南区"), std::string::npos) << child->output();
}

}  // namespace
}  // namespace qlws::test
