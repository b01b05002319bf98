// A stream channel between processes of one machine, for other processes to
// talk to a running instance: a Unix domain socket in the file system on
// Linux, a named pipe on Windows (its name made from the path's directory, so
// that every program directory has its own). Both ends can tell who the
// other is, as the operating system saw it.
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

// The user this process runs as (the effective one), in the form PeerUser
// names it: the user id on Linux, the SID on Windows.
std::string current_user_id();

// What the channel at `path` is called where the operator can see it: the
// socket file on Linux, the pipe's name on Windows.
std::string local_endpoint_name(const std::filesystem::path& path);

using Deadline = std::chrono::steady_clock::time_point;

// The process at the other end of a connection.
struct PeerUser {
  std::string id;              // as current_user_id() names users
  bool administrator = false;  // Windows: a member of the Administrators group (elevated); Linux: root
};

class LocalConnection {
 public:
  struct Native;
  explicit LocalConnection(std::unique_ptr<Native> native);
  LocalConnection(LocalConnection&& other) noexcept;
  LocalConnection& operator=(LocalConnection&&) = delete;
  LocalConnection(const LocalConnection&) = delete;
  ~LocalConnection();

  // What arrived, waiting until `deadline` for at least one byte; empty at
  // the end of the stream. An error on failure or when the deadline passed.
  [[nodiscard]] Result<std::string> read_some(Deadline deadline);
  [[nodiscard]] Status write_all(std::string_view bytes, Deadline deadline);
  // The user of the process at the other end: the client's, as it
  // connected, for the listening end; the listener's for the connecting end.
  [[nodiscard]] Result<PeerUser> peer_user() const;
  // That process's id.
  [[nodiscard]] Result<std::uint32_t> peer_process() const;

 private:
  std::unique_ptr<Native> native_;
};

class LocalListener {
 public:
  struct Native;
  // Listens at `path`. On Linux a socket file left there by a run that did
  // not end cleanly is removed first (the caller holds the instance lock, so
  // no other instance owns it); anything else there is an error; the file is
  // readable and writable by this user alone before anyone can connect. On
  // Windows the pipe admits this user and the Administrators group only,
  // no client from another machine, and fails when another process already
  // holds the name.
  static Result<std::unique_ptr<LocalListener>> listen(const std::filesystem::path& path);
  // Closes the channel and removes its file.
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // The next connection; nothing once interrupt() was called. An error
  // leaves the listener usable: the next call tries again.
  [[nodiscard]] Result<std::optional<LocalConnection>> accept();
  // Makes a waiting accept() return nothing, now and from now on. Any thread.
  void interrupt();

 private:
  explicit LocalListener(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
};

enum class ConnectFailure {
  NotListening,  // no socket file or pipe, or nobody listens on it
  Denied,        // the file's permissions or the pipe's keep this user out
  Failed,        // anything else
};

struct ConnectError {
  ConnectFailure kind;
  std::string text;  // the system's message
};

[[nodiscard]] std::expected<LocalConnection, ConnectError> connect_local(const std::filesystem::path& path);

}  // namespace qlws
