/*
 * Asks Linux for facts about the running process, switches terminal echo, turns stop signals into
 * a flag and guards against a second instance with an advisory file lock. The signal handler and
 * install_stop_signals share one process-wide atomic, which nothing here clears once set.
 * try_lock_instance either hands its open descriptor to a FileLock, whose lifetime is then the
 * lock's, or reads the holder's record and closes the descriptor.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/os_error.hpp"

namespace qlws {

Result<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(os_error_text(ec));
  return path;
}

bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }

void set_terminal_echo(bool on) {
  termios settings{};
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
  if (on) settings.c_lflag |= ECHO;
  else settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

namespace {

std::atomic<bool> g_stop_requested{false};

// Only stores to an atomic, because little else is allowed inside a signal handler.
void on_stop_signal(int) { g_stop_requested.store(true); }

class FileLock final : public InstanceLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override { close(fd_); }

 private:
  int fd_;
};

}  // namespace

std::atomic<bool>& install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return g_stop_requested;
}

void stop_handled() {}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(getpid()); }

std::string current_user_name() {
  const uid_t uid = geteuid();
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown uid gives 0 with a null found, so both are tested; a failed lookup also falls back
  // to the number.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

namespace {

// What the file holds; its holder may not have written it yet.
std::string read_record(int fd) {
  std::string record;
  char buffer[1024];
  // The size is checked before each read, so short reads can carry the record past 4096: 4000
  // bytes held plus 1024 gives 5024.
  for (off_t at = 0; record.size() < 4096;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    record.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return record;
}

}  // namespace

Result<InstanceLockAttempt> try_lock_instance(const std::filesystem::path& lock_file, std::string_view record) {
  // Readable by others: a second copy started by another user can say who holds it.
  const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(os_error_text(errno));
  InstanceLockAttempt attempt;
  // The file is truncated only after this succeeds, so a losing copy leaves the holder's record
  // intact.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    if (error == EWOULDBLOCK) {
      attempt.held_elsewhere = true;
      attempt.holder_record = read_record(fd);
      close(fd);
      return attempt;
    }
    close(fd);
    return fail(os_error_text(error));
  }
  // The record is only information: a failed write leaves the lock held.
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, record.data(), record.size(), 0);
  attempt.lock = std::make_unique<FileLock>(fd);
  return attempt;
}

}  // namespace qlws
