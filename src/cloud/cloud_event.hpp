// Messages from the cloud workers (login, synchronisation, deletion, download)
// to the UI thread. Every worker sends exactly one of these when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include "common/channel.hpp"

namespace qlws {

// Tells the cloud sessions of one run apart: a new one begins with every
// login and every logout. A worker's event carries the session it was started
// in, so that the result of an earlier session never acts on a later one.
using SessionId = std::uint64_t;

// The number of cloud lists one account may keep.
inline constexpr std::uint32_t kCloudLimit = 20;

struct CloudQuota {
  std::uint32_t used = 0;  // the `total` of the last list_mine
  std::uint32_t limit = kCloudLimit;
  bool operator==(const CloudQuota&) const = default;
};

struct LoginSucceeded {
  std::string token;
  std::string username;
  std::string cloud_base;
  std::uint64_t expire_at = 0;
};

struct LoginFailed {
  std::string message;
};

// Sent by the UI side itself when it starts sync_all.
struct CloudBusy {
  SessionId session = 0;
};

struct SyncFinished {
  std::size_t ok = 0;
  std::size_t failed = 0;
  std::vector<std::string> failure_lines;  // "{name}：{message}", in catalogue order
  bool token_rejected = false;
  std::optional<CloudQuota> quota;
  SessionId session = 0;  // stamped by CloudReporter
};

struct FileSynced {
  std::string message;
  std::optional<std::string> address;
  bool ok = false;
  std::optional<CloudQuota> quota;
  SessionId session = 0;  // stamped by CloudReporter
};

struct CloudDeleted {
  std::string name;
  bool failed = false;
  std::string error;  // set when failed
  std::optional<CloudQuota> quota;
  SessionId session = 0;  // stamped by CloudReporter
};

struct Downloaded {
  std::string name;
  bool failed = false;
  std::string text;  // the error, or the relative name of the file written
  std::optional<CloudQuota> quota;
  SessionId session = 0;  // stamped by CloudReporter
};

using CloudEvent = std::variant<LoginSucceeded, LoginFailed, CloudBusy, SyncFinished, FileSynced,
                                CloudDeleted, Downloaded>;
using CloudEventSender = Channel<CloudEvent>::Sender;

// How a worker sends its one event: through the queue, stamped with the
// session the worker was started in (events without a session go as they are).
class CloudReporter {
 public:
  CloudReporter(CloudEventSender sender, SessionId session = 0) : sender_(std::move(sender)), session_(session) {}

  template <class Event>
  bool send(Event event) const {
    if constexpr (requires { event.session; }) event.session = session_;
    return sender_.send(CloudEvent(std::move(event)));
  }

 private:
  CloudEventSender sender_;
  SessionId session_ = 0;
};

}  // namespace qlws
