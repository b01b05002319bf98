/*
 * Carries byte streams between processes on one machine over Unix domain sockets. The listening
 * side binds a path and hands out connections until a byte in a pipe tells it to stop; the other
 * side connects to the same path. Both ends get the same connection type, whose reads and writes
 * wait in poll() up to a deadline and which can ask the kernel who the peer is. The Native objects
 * own the descriptors and close them on destruction.
 */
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
  // Capped so that a distant deadline fits poll()'s int; the caller loops for the rest. With 150 s
  // left, wait_ready() polls for about 60, 60 and 30 s.
  return static_cast<int>(std::min<long long>(left.count(), 60'000));
}

// Waits until `fd` is ready for `events`; false when the deadline passed.
Status wait_ready(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd wanted{fd, events, 0};
    const int ready = poll(&wanted, 1, poll_wait(deadline));
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) return fail(os_error_text(errno));
    // A zero from poll() may only mean that the 60 s cap or the rounding down to whole
    // milliseconds ran out, so the clock decides. EINTR also goes round again, with the wait
    // worked out afresh.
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
  // sun_path holds 108 bytes on Linux, one of them for the ending NUL: a path of 107 bytes fits,
  // one of 108 goes through the directory, as in /proc/self/fd/7/name.
  if (text.size() >= sizeof address.sun_path) {
    dir_fd = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail(os_error_text(errno));
    text = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + path.filename().native();
    if (text.size() >= sizeof address.sun_path) return fail("路径过长：" + path.native());
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Keeps the directory's descriptor open until bind() or connect() has resolved the address; closed
// earlier, the /proc path would lead nowhere. -1 means there is nothing to close.
class DirHandle {
 public:
  ~DirHandle() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
};

}  // namespace

struct LocalConnection::Native {
  explicit Native(int descriptor) : fd(descriptor) {}
  ~Native() { close(fd); }
  int fd;
};

struct LocalListener::Native {
  ~Native() {
    close(fd);
    close(wake_read);
    close(wake_write);
    unlink(path.c_str());
  }
  int fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  std::filesystem::path path;
};

// The effective uid in decimal, the same form as in peer_user(), so the two can be compared as
// text.
std::string current_user_id() { return std::to_string(geteuid()); }

std::string local_endpoint_name(const std::filesystem::path& path) { return path.native(); }

LocalConnection::LocalConnection(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LocalConnection::LocalConnection(LocalConnection&& other) noexcept = default;
LocalConnection::~LocalConnection() = default;

// Returns whatever has arrived, at most 4096 bytes, so one call may yield part of a message or
// several. An empty string means the peer closed its sending side.
Result<std::string> LocalConnection::read_some(Deadline deadline) {
  for (;;) {
    if (auto ready = wait_ready(native_->fd, POLLIN, deadline); !ready) return fail(ready.error());
    char buffer[4096];
    const ssize_t got = recv(native_->fd, buffer, sizeof buffer, 0);
    if (got >= 0) return std::string(buffer, static_cast<std::size_t>(got));
    if (errno != EINTR && errno != EAGAIN) return fail(os_error_text(errno));
  }
}

// On failure part of the bytes may already have gone out. Empty input succeeds without waiting.
Status LocalConnection::write_all(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    // The waiting is done here, not in send(): with MSG_DONTWAIT a full buffer gives EAGAIN and
    // comes back to this deadline, which a blocking send() could outlast.
    if (auto ready = wait_ready(native_->fd, POLLOUT, deadline); !ready) return ready;
    // MSG_NOSIGNAL: a peer that went away is an error here, not a SIGPIPE.
    const ssize_t sent = send(native_->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno != EINTR && errno != EAGAIN) {
      return fail(os_error_text(errno));
    }
  }
  return {};
}

namespace {

// The credentials the kernel recorded for the other end: the client's when
// it connected, the listener's when it called listen().
Result<ucred> peer_credentials(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return fail(os_error_text(errno));
  return credentials;
}

}  // namespace

Result<PeerUser> LocalConnection::peer_user() const {
  auto credentials = peer_credentials(native_->fd);
  if (!credentials) return fail(credentials.error());
  return PeerUser{std::to_string(credentials->uid), credentials->uid == 0};
}

Result<std::uint32_t> LocalConnection::peer_process() const {
  auto credentials = peer_credentials(native_->fd);
  if (!credentials) return fail(credentials.error());
  return static_cast<std::uint32_t>(credentials->pid);
}

LocalListener::LocalListener(std::unique_ptr<Native> native) : native_(std::move(native)) {}

LocalListener::~LocalListener() = default;

Result<std::unique_ptr<LocalListener>> LocalListener::listen(const std::filesystem::path& path) {
  struct stat existing {};
  // lstat() looks at the name itself, so a symbolic link is refused even when it points to a
  // socket. An existing socket file has to go because bind() fails on a name in use.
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
  // The name exists since bind(), so a failure here removes it again. errno is saved first, as
  // close() and unlink() may change it.
  if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0 || pipe2(wake, O_CLOEXEC) != 0) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    return fail(os_error_text(error));
  }
  auto native = std::make_unique<Native>();
  native->fd = fd;
  native->wake_read = wake[0];
  native->wake_write = wake[1];
  native->path = path;
  return std::unique_ptr<LocalListener>(new LocalListener(std::move(native)));
}

Result<std::optional<LocalConnection>> LocalListener::accept() {
  for (;;) {
    pollfd wanted[2] = {{native_->fd, POLLIN, 0}, {native_->wake_read, POLLIN, 0}};
    const int ready = poll(wanted, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    // Checked before the listening socket, so a stop wins over waiting clients. The byte is never
    // read from the pipe: after one interrupt(), later calls return an empty optional as well.
    if (wanted[1].revents != 0) return std::optional<LocalConnection>();
    const int fd = accept4(native_->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return std::optional<LocalConnection>(LocalConnection(std::make_unique<LocalConnection::Native>(fd)));
    // A connection that went away before it was taken is no error. Anything
    // else (no descriptor left, no memory) is reported; the connection stays
    // queued for the next call.
    if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) return fail(os_error_text(errno));
  }
}

void LocalListener::interrupt() {
  const char byte = 1;
  (void)!write(native_->wake_write, &byte, 1);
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
    // ECONNREFUSED: the socket file is there but nobody listens, as after a crash that skipped the
    // unlink().
    if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) kind = ConnectFailure::NotListening;
    if (error == EACCES || error == EPERM) kind = ConnectFailure::Denied;
    return std::unexpected(ConnectError{kind, os_error_text(error)});
  }
  return LocalConnection(std::make_unique<LocalConnection::Native>(fd));
}

}  // namespace qlws
