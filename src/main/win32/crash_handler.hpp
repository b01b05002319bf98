// The window program's last-chance handlers: an exception that nothing
// handles, or a C++ exception that nothing catches, writes a minidump into
// "崩溃转储" beside the program and ends the process at once with the
// exception's code. Neither the system's error box nor the C runtime's
// "Runtime Error" box comes up: either would wait for a person, and the
// watchdog could not start the program again until someone closed it.
#pragma once

#include <filesystem>

namespace qlws::win {

// The status of a process ended by a C++ exception that nothing caught.
inline constexpr unsigned long kUncaughtCppException = 0xE0000001;

// Removes the oldest dumps in `dump_dir` so that a crash of this run leaves
// at most kCrashDumpsKept, then installs the handlers (once per process,
// first thing).
void install_crash_handler(const std::filesystem::path& dump_dir);

}  // namespace qlws::win
