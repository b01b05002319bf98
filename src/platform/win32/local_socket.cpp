// The Windows build has no control socket: its console edition takes its
// commands in its own console window.
#include "platform/local_socket.hpp"

namespace qlws {

namespace {

constexpr const char* kUnsupported = "此平台没有本地套接字";

}  // namespace

bool local_sockets_supported() { return false; }

std::uint32_t current_user_id() { return 0; }

LocalConnection::~LocalConnection() = default;

Result<std::string> LocalConnection::read_some(Deadline) { return fail(kUnsupported); }

Status LocalConnection::write_all(std::string_view, Deadline) { return fail(kUnsupported); }

Result<std::uint32_t> LocalConnection::peer_user() const { return fail(kUnsupported); }

LocalListener::LocalListener(int fd, int wake_read, int wake_write, std::filesystem::path path)
    : fd_(fd), wake_read_(wake_read), wake_write_(wake_write), path_(std::move(path)) {}

LocalListener::~LocalListener() = default;

Result<std::unique_ptr<LocalListener>> LocalListener::listen(const std::filesystem::path&) {
  return fail(kUnsupported);
}

Result<std::optional<LocalConnection>> LocalListener::accept() { return fail(kUnsupported); }

void LocalListener::interrupt() {}

std::expected<LocalConnection, ConnectError> connect_local(const std::filesystem::path&) {
  return std::unexpected(ConnectError{ConnectFailure::Failed, kUnsupported});
}

}  // namespace qlws
