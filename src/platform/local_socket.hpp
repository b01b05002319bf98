// A stream socket in the file system, for other processes of the same user to
// talk to a running instance: a Unix domain socket on Linux. The Windows build
// has none (local_sockets_supported() says so and every call fails).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

bool local_sockets_supported();

// The user id this process runs as (the effective one).
std::uint32_t current_user_id();

using Deadline = std::chrono::steady_clock::time_point;

class LocalConnection {
 public:
  explicit LocalConnection(int fd) : fd_(fd) {}
  LocalConnection(LocalConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LocalConnection& operator=(LocalConnection&&) = delete;
  LocalConnection(const LocalConnection&) = delete;
  ~LocalConnection();

  // What arrived, waiting until `deadline` for at least one byte; empty at
  // the end of the stream. An error on failure or when the deadline passed.
  [[nodiscard]] Result<std::string> read_some(Deadline deadline);
  [[nodiscard]] Status write_all(std::string_view bytes, Deadline deadline);
  // The user id of the process at the other end, as the kernel saw it connect.
  [[nodiscard]] Result<std::uint32_t> peer_user() const;

 private:
  int fd_;
};

class LocalListener {
 public:
  // Listens at `path`. A socket file left there by a run that did not end
  // cleanly is removed first (the caller holds the instance lock, so no
  // other instance owns it); anything else there is an error. The file is
  // readable and writable by this user alone before anyone can connect.
  static Result<std::unique_ptr<LocalListener>> listen(const std::filesystem::path& path);
  // Closes the socket and removes its file.
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // The next connection; nothing once interrupt() was called.
  [[nodiscard]] Result<std::optional<LocalConnection>> accept();
  // Makes a waiting accept() return nothing, now and from now on. Any thread.
  void interrupt();

 private:
  LocalListener(int fd, int wake_read, int wake_write, std::filesystem::path path);

  int fd_;
  int wake_read_;
  int wake_write_;
  std::filesystem::path path_;
};

enum class ConnectFailure {
  NotListening,  // no socket file, or nobody listens on it
  Denied,        // the file's permissions keep this user out
  Failed,        // anything else
};

struct ConnectError {
  ConnectFailure kind;
  std::string text;  // the system's message
};

[[nodiscard]] std::expected<LocalConnection, ConnectError> connect_local(const std::filesystem::path& path);

}  // namespace qlws
