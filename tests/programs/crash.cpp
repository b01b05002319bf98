// A child for the crash handler's test: installs the window program's crash
// handler with the dump folder beside itself, as the program does, then
// crashes the way its argument says: "fault" writes through a null pointer,
// "throw" lets a C++ exception go uncaught on a thread of its own.
#include <windows.h>

#include <stdexcept>
#include <string_view>
#include <thread>

#include "common/paths.hpp"
#include "main/watchdog/crash_dumps.hpp"
#include "main/win32/crash_handler.hpp"
#include "platform/process.hpp"

int wmain(int argc, wchar_t** argv) {
  const auto exe = qlws::executable_path();
  if (!exe || argc < 2) return 2;
  qlws::win::install_crash_handler(exe->parent_path() / qlws::path_from_utf8(qlws::kCrashDumpDirName));
  const std::wstring_view how = argv[1];
  if (how == L"fault") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (how == L"throw") {
    std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
  }
  return 3;
}
