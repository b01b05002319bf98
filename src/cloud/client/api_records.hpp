// The records the cloud service answers with, and their strict reading:
// required members must be there, optional ones may be missing but never of
// the wrong type (null included), and every integer is an unsigned one.
// Members the program does not know are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "settings/app_config.hpp"

namespace qlws {

using CloudJson = nlohmann::ordered_json;

// The outer object of every answer.
struct ApiEnvelope {
  bool success = false;
  CloudJson data;       // null when absent
  std::string message;  // empty when absent
};

// The data of a successful list_login.
struct LoginData {
  std::string token;
  std::string cloud_base;  // empty when absent
  std::string username;    // empty when absent
  std::uint64_t expire_at = 0;
};

// The data of a successful list_create or list_update.
struct UpsertData {
  std::uint64_t id = 0;
  std::string access_suffix;
  std::string cloud_url;  // empty when absent
};

// One element of the data array of list_mine: the very record the settings
// keep in remote_cache, member for member.
using MineItem = RemoteListItem;

// Parses a whole answer body as an envelope: one JSON object with nothing but
// white space around it, none of `success`, `message` and `data` twice,
// `success` a boolean, `message` (when present) a string. Other members are
// ignored, repeated or not. The error is the parser's message.
[[nodiscard]] Result<ApiEnvelope> parse_envelope(std::string_view text);

// Parses text as any JSON value; the error is the parser's message.
[[nodiscard]] Result<CloudJson> parse_json_value(std::string_view text);

[[nodiscard]] Result<LoginData> read_login_data(const CloudJson& value);
[[nodiscard]] Result<UpsertData> read_upsert_data(const CloudJson& value);
[[nodiscard]] Result<MineItem> read_mine_item(const CloudJson& value);

}  // namespace qlws
