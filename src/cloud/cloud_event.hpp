// Messages from the cloud workers (login, synchronisation, deletion, download)
// to the UI thread. Every worker sends exactly one of these when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/channel.hpp"

namespace qlws {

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
struct CloudBusy {};

struct SyncFinished {
  std::size_t ok = 0;
  std::size_t failed = 0;
  std::vector<std::string> failure_lines;  // "{name}：{message}", in catalogue order
  bool token_rejected = false;
  std::optional<CloudQuota> quota;
};

struct FileSynced {
  std::string message;
  std::optional<std::string> address;
  bool ok = false;
  std::optional<CloudQuota> quota;
};

struct CloudDeleted {
  std::string name;
  bool failed = false;
  std::string error;  // set when failed
  std::optional<CloudQuota> quota;
};

struct Downloaded {
  std::string name;
  bool failed = false;
  std::string text;  // the error, or the relative name of the file written
  std::optional<CloudQuota> quota;
};

using CloudEvent = std::variant<LoginSucceeded, LoginFailed, CloudBusy, SyncFinished, FileSynced,
                                CloudDeleted, Downloaded>;
using CloudEventSender = Channel<CloudEvent>::Sender;

}  // namespace qlws
