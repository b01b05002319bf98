/*
 * Asks the manifest for the newest version and sorts the answer into up to date, available or
 * failed. Building the request and judging the answer are plain functions on either side of one
 * blocking fetch, so both work without a network. Failures come back as a message in the result,
 * for the caller to show.
 */
#include "main/update/update_check.hpp"

#include "common/text/outside_text.hpp"
#include "common/text/whitespace.hpp"
#include "common/product.hpp"

namespace qlws {

namespace {

std::int64_t system_unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : seconds;  // a clock set before 1970
}

}  // namespace

UpdateCheckSettings default_update_check_settings() {
  // The clock is handed over as a function, so the time is read at each check and not when the
  // settings are made.
  return {manifest_url(), std::string(kProgramVersion), kUpdateCheckTimeLimit, system_unix_seconds};
}

HttpRequest manifest_request(const UpdateCheckSettings& settings, std::int64_t unix_seconds) {
  HttpRequest request;
  request.method = HttpMethod::get;
  // The query is appended as it stands, so manifest_url must not carry one of its own.
  request.url = settings.manifest_url + "?t=" + std::to_string(unix_seconds);
  request.headers = {{"Accept", "application/json"},
                     {"User-Agent", user_agent()},
                     {"Cache-Control", "no-cache"}};
  request.time_limit = settings.time_limit;
  request.cancel = settings.cancel;
  request.body_limit = kManifestLimit;
  request.redirects = RedirectPolicy::https_only;
  return request;
}

UpdateCheckResult interpret_manifest_answer(const HttpResult<HttpResponse>& answer,
                                            std::string_view current_version) {
  if (!answer) return UpdateCheckFailed{"更新获取失败：" + answer.error().text};
  auto info = parse_update_info(answer->body);
  // The parser's message quotes the manifest: fit to show.
  if (!info) return UpdateCheckFailed{"更新获取失败：解析失败（" + shown_outside_text(info.error()) + "）"};
  // The parser demands the version member but accepts a blank one. Without this test a blank would
  // read as 0.0.0 and pass for up to date.
  if (trim_white_space(info->version).empty()) {
    return UpdateCheckFailed{"更新获取失败：版本号为空"};
  }
  // Equal and older versions both fall through to UpToDate: "v1.2" against "1.2.0" is no update,
  // as both read as 1.2.0.
  if (is_newer_version(info->version, current_version)) return UpdateAvailable{std::move(*info)};
  return UpToDate{std::string(current_version)};
}

UpdateCheckResult check_update(const UpdateCheckSettings& settings) {
  const std::int64_t now = settings.unix_seconds ? settings.unix_seconds() : system_unix_seconds();
  return interpret_manifest_answer(http_fetch(manifest_request(settings, now)),
                                   settings.current_version);
}

UpdateCheckResult check_update() { return check_update(default_update_check_settings()); }

}  // namespace qlws
