#include "platform/local_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os_error.hpp"

namespace qlws {

namespace {

// Milliseconds left until `deadline` for poll(); -1 (no limit) for the
// largest deadline.
int poll_wait(Deadline deadline) {
  if (deadline == Deadline::max()) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Deadline::clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), 60'000));
}

// Waits until `fd` is ready for `events`; false when the deadline passed.
Status wait_ready(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd wanted{fd, events, 0};
    const int ready = poll(&wanted, 1, poll_wait(deadline));
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) return fail(os_error_text(errno));
    if (ready == 0 && Deadline::clock::now() >= deadline) return fail("等待超时");
  }
}

// An address for `path`. A path longer than sun_path can hold is reached
// through the directory's descriptor (/proc/self/fd/N/name); `dir_fd` then
// holds that descriptor until the caller has used the address.
Result<sockaddr_un> address_of(const std::filesystem::path& path, int& dir_fd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string text = path.native();
  if (text.size() >= sizeof address.sun_path) {
    dir_fd = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail(os_error_text(errno));
    text = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + path.filename().native();
    if (text.size() >= sizeof address.sun_path) return fail("路径过长：" + path.native());
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

class DirHandle {
 public:
  ~DirHandle() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
};

}  // namespace

bool local_sockets_supported() { return true; }

std::uint32_t current_user_id() { return static_cast<std::uint32_t>(geteuid()); }

LocalConnection::~LocalConnection() {
  if (fd_ >= 0) close(fd_);
}

Result<std::string> LocalConnection::read_some(Deadline deadline) {
  for (;;) {
    if (auto ready = wait_ready(fd_, POLLIN, deadline); !ready) return fail(ready.error());
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got >= 0) return std::string(buffer, static_cast<std::size_t>(got));
    if (errno != EINTR && errno != EAGAIN) return fail(os_error_text(errno));
  }
}

Status LocalConnection::write_all(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (auto ready = wait_ready(fd_, POLLOUT, deadline); !ready) return ready;
    // MSG_NOSIGNAL: a peer that went away is an error here, not a SIGPIPE.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno != EINTR && errno != EAGAIN) {
      return fail(os_error_text(errno));
    }
  }
  return {};
}

Result<std::uint32_t> LocalConnection::peer_user() const {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return fail(os_error_text(errno));
  return static_cast<std::uint32_t>(credentials.uid);
}

LocalListener::LocalListener(int fd, int wake_read, int wake_write, std::filesystem::path path)
    : fd_(fd), wake_read_(wake_read), wake_write_(wake_write), path_(std::move(path)) {}

LocalListener::~LocalListener() {
  close(fd_);
  close(wake_read_);
  close(wake_write_);
  unlink(path_.c_str());
}

Result<std::unique_ptr<LocalListener>> LocalListener::listen(const std::filesystem::path& path) {
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) return fail(path.native() + " 已存在，且不是套接字");
    if (unlink(path.c_str()) != 0) return fail(os_error_text(errno));
  }
  DirHandle dir;
  auto address = address_of(path, dir.fd);
  if (!address) return fail(address.error());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(os_error_text(errno));
  // Nobody can connect before listen(): the mode is set in between, so no
  // other user ever finds the socket open.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    close(fd);
    return fail(os_error_text(error));
  }
  int wake[2];
  if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0 || pipe2(wake, O_CLOEXEC) != 0) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    return fail(os_error_text(error));
  }
  return std::unique_ptr<LocalListener>(new LocalListener(fd, wake[0], wake[1], path));
}

Result<std::optional<LocalConnection>> LocalListener::accept() {
  for (;;) {
    pollfd wanted[2] = {{fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    const int ready = poll(wanted, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (wanted[1].revents != 0) return std::optional<LocalConnection>();
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return std::optional<LocalConnection>(LocalConnection(fd));
    if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) return fail(os_error_text(errno));
  }
}

void LocalListener::interrupt() {
  const char byte = 1;
  (void)!write(wake_write_, &byte, 1);
}

std::expected<LocalConnection, ConnectError> connect_local(const std::filesystem::path& path) {
  DirHandle dir;
  auto address = address_of(path, dir.fd);
  if (!address) return std::unexpected(ConnectError{ConnectFailure::Failed, address.error()});
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(ConnectError{ConnectFailure::Failed, os_error_text(errno)});
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    close(fd);
    ConnectFailure kind = ConnectFailure::Failed;
    if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) kind = ConnectFailure::NotListening;
    if (error == EACCES || error == EPERM) kind = ConnectFailure::Denied;
    return std::unexpected(ConnectError{kind, os_error_text(error)});
  }
  return LocalConnection(fd);
}

}  // namespace qlws
