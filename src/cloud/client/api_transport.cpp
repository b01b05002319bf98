// Requests to the cloud service and the first reading of their answers.
// Every request follows redirects only to https on the same host (a cloud
// request carries the token, which must not be handed to another host or sent
// in the clear), has one overall time limit and reads at most
// kApiAnswerLimit bytes of the answer. What the answer says goes into a
// failure text only with the tokens hidden first, then made fit to show
// (control characters replaced, length capped): hidden before it is cut, so
// that no piece of a token survives the cut.
#include "cloud/client/api_transport.hpp"

#include <limits>

#include "cloud/client/cloud_urls.hpp"
#include "cloud/client/secret_redaction.hpp"
#include "common/background_work.hpp"
#include "common/text/outside_text.hpp"
#include "common/text/utf8.hpp"
#include "common/product.hpp"
#include "platform/https_client.hpp"

namespace qlws {

namespace {

constexpr std::size_t kExcerptScalars = 180;

HttpRequest cloud_request(const CloudSettings& settings, HttpMethod method, std::string url) {
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.time_limit = settings.time_limit;
  request.redirects = RedirectPolicy::same_host_https;
  request.body_limit = kApiAnswerLimit;
  return request;
}

HttpRequest get_request(const CloudSettings& settings, std::string url) {
  HttpRequest request = cloud_request(settings, HttpMethod::get, std::move(url));
  request.headers = {{"Accept", "application/json"},
                     {"User-Agent", user_agent()},
                     {std::string(kTokenHeader), settings.list_token}};
  return request;
}

struct Answer {
  int status = 0;
  std::string text;
};

// The answer as UTF-8 text (what is not UTF-8 becomes U+FFFD), or the failure
// worded with `transport_words` when no body was reached.
Result<Answer> exchange(const HttpRequest& request, std::string_view transport_words) {
  // The program is ending and waits for its workers: nothing new is begun.
  if (background_stop_requested()) return fail(std::string(transport_words) + "程序正在退出");
  auto response = http_fetch(request);
  if (!response) {
    const HttpFailure& f = response.error();
    return fail(std::string(f.body_started ? "读取响应失败：" : transport_words) + f.text);
  }
  return Answer{response->status, utf8_lossy(response->body)};
}

// The secrets of one call: the session token (hidden even when it was not
// sent, as a login does), and any token the answer holds.
std::vector<std::string> secrets_of(const CloudSettings& settings, std::string_view answer = {}) {
  std::vector<std::string> secrets = token_values_in(answer);
  secrets.push_back(settings.list_token);
  return secrets;
}

std::unexpected<std::string> fail_hidden(std::string text, std::span<const std::string> secrets) {
  return fail(redact(std::move(text), secrets));
}

// Text of the answer (a parser's message quotes it) for a failure text.
std::string shown_hidden(std::string text, std::span<const std::string> secrets,
                         std::size_t max_scalars = kOutsideTextScalars) {
  return shown_outside_text(redact(std::move(text), secrets), max_scalars);
}

}  // namespace

Result<ApiEnvelope> api_call(const CloudSettings& settings, std::string_view action,
                             SendToken send_token, const CloudJson& body) {
  if (send_token == SendToken::yes && settings.list_token.empty()) return fail(std::string(kNotLoggedIn));
  HttpRequest request = cloud_request(settings, HttpMethod::post, action_url(settings.api_base, action));
  request.headers = {{"Content-Type", "application/json; charset=utf-8"},
                     {"Accept", "application/json"},
                     {"User-Agent", user_agent()}};
  if (send_token == SendToken::yes) {
    request.headers.push_back({std::string(kTokenHeader), settings.list_token});
  }
  request.body = body.dump(-1, ' ', false, CloudJson::error_handler_t::replace);

  auto answer = exchange(request, "网络请求失败：");
  if (!answer) return fail_hidden(answer.error(), secrets_of(settings));
  auto envelope = parse_envelope(answer->text);
  if (!envelope) {
    const auto secrets = secrets_of(settings, answer->text);
    return fail_hidden("接口返回无法解析（HTTP " + std::to_string(answer->status) + "）：" +
                           shown_hidden(envelope.error(), secrets) + "；原文：" +
                           shown_hidden(answer->text, secrets, kExcerptScalars),
                       secrets);
  }
  return envelope;
}

Result<MineList> fetch_mine(const CloudSettings& settings) {
  if (settings.list_token.empty()) return fail(std::string(kNotLoggedIn));
  auto answer = exchange(get_request(settings, action_url(settings.api_base, "list_mine")),
                         "拉取云端列表失败：");
  if (!answer) return fail_hidden(answer.error(), secrets_of(settings));
  const auto secrets = secrets_of(settings, answer->text);
  auto value = parse_json_value(answer->text);
  if (!value) return fail_hidden("解析 list_mine 失败：" + shown_hidden(value.error(), secrets), secrets);

  const auto success = value->find("success");
  if (success == value->end() || *success != CloudJson(true)) {
    const auto message = value->find("message");
    if (message != value->end() && message->is_string()) {
      return fail_hidden(shown_hidden(message->get<std::string>(), secrets), secrets);
    }
    return fail("拉取失败");
  }
  MineList out;
  // One unreadable item makes the whole list unusable; that is not a failure.
  if (const auto data = value->find("data"); data != value->end() && data->is_array()) {
    for (const CloudJson& element : *data) {
      auto item = read_mine_item(element);
      if (!item) {
        out.items.clear();
        break;
      }
      out.items.push_back(std::move(*item));
    }
  }
  out.total = static_cast<std::uint32_t>(out.items.size());
  // A total that is no unsigned 32-bit number is not believed.
  if (const auto total = value->find("total"); total != value->end() && total->is_number_unsigned() &&
                                                total->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    out.total = static_cast<std::uint32_t>(total->get<std::uint64_t>());
  }
  return out;
}

Result<ApiEnvelope> fetch_content(const CloudSettings& settings, std::uint64_t id) {
  if (settings.list_token.empty()) return fail(std::string(kNotLoggedIn));
  auto answer = exchange(get_request(settings, action_url(settings.api_base, "list_get", id)),
                         "读取云端内容失败：");
  if (!answer) return fail_hidden(answer.error(), secrets_of(settings));
  auto envelope = parse_envelope(answer->text);
  if (!envelope) {
    const auto secrets = secrets_of(settings, answer->text);
    return fail_hidden("解析 list_get 失败：" + shown_hidden(envelope.error(), secrets), secrets);
  }
  return envelope;
}

}  // namespace qlws
