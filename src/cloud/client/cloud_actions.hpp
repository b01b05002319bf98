// The cloud service's actions as the program uses them: each sends its
// request and reads the envelope by the action's own rule, giving the result
// or one line of failure text with the token hidden. The read_* functions are
// those rules alone, for an envelope already received.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/client/api_records.hpp"
#include "cloud/client/api_transport.hpp"
#include "cloud/client/cloud_settings.hpp"
#include "common/result.hpp"

namespace qlws {

// list_login: sends no token; settings.list_token is not used.
[[nodiscard]] Result<LoginData> list_login(const CloudSettings& settings, std::string_view username,
                                           std::string_view password);
// list_logout: the answer is not examined; only a failed request fails.
[[nodiscard]] Status list_logout(const CloudSettings& settings);
[[nodiscard]] Result<UpsertData> list_create(const CloudSettings& settings, std::string_view name,
                                             std::string_view content);
[[nodiscard]] Result<UpsertData> list_update(const CloudSettings& settings, std::uint64_t id,
                                             std::string_view name, std::string_view content);
[[nodiscard]] Status list_delete(const CloudSettings& settings, std::uint64_t id);
// list_get: the list's content as text.
[[nodiscard]] Result<std::string> list_get_content(const CloudSettings& settings, std::uint64_t id);

[[nodiscard]] Result<LoginData> read_login_answer(const ApiEnvelope& envelope);
[[nodiscard]] Result<UpsertData> read_upsert_answer(const ApiEnvelope& envelope);
[[nodiscard]] Status read_delete_answer(const ApiEnvelope& envelope);
[[nodiscard]] Result<std::string> read_content_answer(const ApiEnvelope& envelope);

}  // namespace qlws
