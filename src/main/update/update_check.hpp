// The update check: one GET of the maker's manifest (at most kManifestLimit
// bytes), read as UpdateInfo and compared with the running version.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "main/update/update_info.hpp"
#include "platform/https_client.hpp"

namespace qlws {

struct UpToDate {
  std::string version;  // the running program's
};
struct UpdateAvailable {
  UpdateInfo info;
};
struct UpdateCheckFailed {
  std::string message;  // "更新获取失败：…"
};
using UpdateCheckResult = std::variant<UpToDate, UpdateAvailable, UpdateCheckFailed>;

inline constexpr std::chrono::seconds kUpdateCheckTimeLimit{12};
// The most of the manifest that is read; a longer answer is a failure
// ("更新获取失败：… 的应答超过 64 KB，已停止读取").
inline constexpr std::size_t kManifestLimit = 64 * 1024;

struct UpdateCheckSettings {
  std::string manifest_url;  // the maker's manifest, by default
  std::string current_version;
  std::chrono::milliseconds time_limit = kUpdateCheckTimeLimit;
  // Seconds since 1970 for the "?t=" query that defeats caches.
  std::function<std::int64_t()> unix_seconds;
  // Ends the request from another thread (the check made in the background).
  HttpCancel* cancel = nullptr;
};

UpdateCheckSettings default_update_check_settings();

// The GET of "{manifest_url}?t={seconds}" with its headers, time limit and
// body limit; it follows redirects only to https.
HttpRequest manifest_request(const UpdateCheckSettings& settings, std::int64_t unix_seconds);

// What an answer (or a failure to get one) means.
UpdateCheckResult interpret_manifest_answer(const HttpResult<HttpResponse>& answer,
                                            std::string_view current_version);

// Blocking: asks the manifest and returns the outcome.
UpdateCheckResult check_update(const UpdateCheckSettings& settings);
UpdateCheckResult check_update();

}  // namespace qlws
