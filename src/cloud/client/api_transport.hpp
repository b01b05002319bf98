// The three kinds of request the program makes to the cloud service: a POST
// action answered by an envelope, the list of the account's lists, and the
// content of one list. Each call builds its own request and keeps nothing, so
// any number may run at once on different threads. Failures are one line of
// text with the token hidden, and whatever of the answer they quote is fit to
// show (see common/text/outside_text.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cloud/client/api_records.hpp"
#include "cloud/client/cloud_settings.hpp"
#include "common/result.hpp"

namespace qlws {

inline constexpr std::string_view kTokenHeader = "X-List-Token";
// The most of an answer that is read: a list is at most 10 KB, and a list of
// a hundred of them far less than this. A longer answer is a failure
// ("读取响应失败：… 的应答超过 1 MB，已停止读取").
inline constexpr std::size_t kApiAnswerLimit = 1024 * 1024;
inline constexpr std::string_view kNotLoggedIn = "未登录";

// Sends `body` (a JSON object, written compactly) to the action. With a token
// (settings.list_token) the request carries it in the token header; an empty
// token ends the call with "未登录" before any request. The envelope is
// returned whatever its `success` says.
enum class SendToken { no, yes };
[[nodiscard]] Result<ApiEnvelope> api_call(const CloudSettings& settings, std::string_view action,
                                           SendToken send_token, const CloudJson& body);

struct MineList {
  std::vector<MineItem> items;  // empty when the data was not a list of valid items
  std::uint32_t total = 0;
};

// list_mine: the account's cloud lists (at most 100) and their total.
[[nodiscard]] Result<MineList> fetch_mine(const CloudSettings& settings);

// list_get: the envelope of one list's content, for the caller to read.
[[nodiscard]] Result<ApiEnvelope> fetch_content(const CloudSettings& settings, std::uint64_t id);

}  // namespace qlws
