// Facts about the running process and the terminal it may be attached to.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// Full path of the running executable.
Result<std::filesystem::path> executable_path();

bool stdin_is_terminal();

// Turns echo of typed characters on the terminal off (for a password) and
// back on. No effect without a terminal.
void set_terminal_echo(bool on);

// Ctrl-C and, on Linux, SIGTERM set the returned flag; the program polls it.
// Also makes a write to a closed socket or pipe an error instead of a signal.
// On Windows closing the console window and the system's shut-down set it
// too, and then wait (a few seconds at most, as Windows allows) until
// stop_handled() before the system ends the process.
std::atomic<bool>& install_stop_signals();

// The program has done what a stop asks (its exit ran, the settings are
// saved). Nothing on Linux.
void stop_handled();

// This process's id, and the account it runs as: the login name on Linux
// (the user id when it has none), DOMAIN\name on Windows.
std::uint32_t current_process_id();
std::string current_user_name();

// A lock held for the life of the process, so that a second copy started in
// the same directory can tell that one already runs. Never inherited by a
// child process: a helper the program starts holds nothing.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

struct InstanceLockAttempt {
  std::unique_ptr<InstanceLock> lock;  // ours while it lives; empty when held elsewhere
  bool held_elsewhere = false;
  // When held elsewhere: the record its holder wrote into the file; empty
  // when it wrote none (yet).
  std::string holder_record;
};

// Takes the lock of `lock_file` and writes `record` into the file for a
// second copy to read. An error when the lock file cannot be opened at all
// (the caller then runs without the guard).
Result<InstanceLockAttempt> try_lock_instance(const std::filesystem::path& lock_file, std::string_view record);

}  // namespace qlws
