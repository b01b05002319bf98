// Each action's request body and its reading of the answer.
#include "cloud/client/cloud_actions.hpp"

#include "cloud/client/secret_redaction.hpp"
#include "common/text/outside_text.hpp"

namespace qlws {

namespace {

// The message is passed on raw. The list_* functions run it through hide_tokens, so a direct
// caller of a read_* function must do the same before showing a failure.
std::string service_message(const ApiEnvelope& envelope, std::string_view fallback) {
  return envelope.message.empty() ? std::string(fallback) : envelope.message;
}

// A failure text without the session token, nor a token the answer's data
// holds (a login answer may carry a new one even when it is refused), and
// fit to show: the service's message is its own text (hidden, then cut).
template <class T>
Result<T> hide_tokens(Result<T> result, const CloudSettings& settings, const ApiEnvelope& envelope) {
  // A success passes through untouched, so the token inside a LoginData reaches the caller intact;
  // only failure texts are rewritten.
  if (result) return result;
  // The session token may be empty, as before a login; redact skips empty secrets, so no check is
  // needed here.
  std::vector<std::string> secrets{settings.list_token};
  if (envelope.data.is_object()) {
    const auto token = envelope.data.find("token");
    if (token != envelope.data.end() && token->is_string()) secrets.push_back(token->get<std::string>());
  }
  return fail(shown_outside_text(redact(std::move(result.error()), secrets)));
}

}  // namespace

// Success needs both the flag and data that read_login_data accepts. An answer marked successful
// with unusable data fails under its own prefix, which tells it apart from a refusal.
Result<LoginData> read_login_answer(const ApiEnvelope& envelope) {
  if (!envelope.success) return fail(service_message(envelope, "登录失败"));
  auto data = read_login_data(envelope.data);
  if (!data) return fail("登录响应异常：" + data.error());
  return data;
}

Result<UpsertData> read_upsert_answer(const ApiEnvelope& envelope) {
  if (!envelope.success) return fail(service_message(envelope, "同步失败"));
  auto data = read_upsert_data(envelope.data);
  if (!data) return fail("同步响应异常：" + data.error());
  return data;
}

// Only the flag decides; the data is not looked at.
Status read_delete_answer(const ApiEnvelope& envelope) {
  if (!envelope.success) return fail(service_message(envelope, "云端删除失败"));
  return {};
}

Result<std::string> read_content_answer(const ApiEnvelope& envelope) {
  if (!envelope.success) return fail(service_message(envelope, "读取失败"));
  if (envelope.data.is_object()) {
    const auto content = envelope.data.find("content");
    // An empty string is returned as a success. The failure below is for data that is no object,
    // or a content member that is missing or not a string.
    if (content != envelope.data.end() && content->is_string()) return content->get<std::string>();
  }
  return fail("云端内容为空");
}

Result<LoginData> list_login(const CloudSettings& settings, std::string_view username,
                             std::string_view password) {
  CloudJson body = CloudJson::object();
  body["username"] = username;
  body["password"] = password;
  auto envelope = api_call(settings, "list_login", SendToken::no, body);
  // api_call has already hidden the tokens in this text, and without an envelope there is no
  // further data to search, so hide_tokens is not needed.
  if (!envelope) return fail(envelope.error());
  return hide_tokens(read_login_answer(*envelope), settings, *envelope);
}

Status list_logout(const CloudSettings& settings) {
  // With an empty session token api_call fails before sending, and so does this; an envelope whose
  // success is false still counts as done.
  auto envelope = api_call(settings, "list_logout", SendToken::yes, CloudJson::object());
  if (!envelope) return fail(envelope.error());
  return {};
}

Result<UpsertData> list_create(const CloudSettings& settings, std::string_view name,
                               std::string_view content) {
  CloudJson body = CloudJson::object();
  body["name"] = name;
  body["content"] = content;
  auto envelope = api_call(settings, "list_create", SendToken::yes, body);
  if (!envelope) return fail(envelope.error());
  return hide_tokens(read_upsert_answer(*envelope), settings, *envelope);
}

Result<UpsertData> list_update(const CloudSettings& settings, std::uint64_t id, std::string_view name,
                               std::string_view content) {
  CloudJson body = CloudJson::object();
  body["id"] = id;
  body["name"] = name;
  body["content"] = content;
  auto envelope = api_call(settings, "list_update", SendToken::yes, body);
  if (!envelope) return fail(envelope.error());
  return hide_tokens(read_upsert_answer(*envelope), settings, *envelope);
}

Status list_delete(const CloudSettings& settings, std::uint64_t id) {
  CloudJson body = CloudJson::object();
  body["id"] = id;
  auto envelope = api_call(settings, "list_delete", SendToken::yes, body);
  if (!envelope) return fail(envelope.error());
  return hide_tokens(read_delete_answer(*envelope), settings, *envelope);
}

Result<std::string> list_get_content(const CloudSettings& settings, std::uint64_t id) {
  // This action is a GET with the id in the query, so there is no JSON body to build.
  auto envelope = fetch_content(settings, id);
  if (!envelope) return fail(envelope.error());
  return hide_tokens(read_content_answer(*envelope), settings, *envelope);
}

}  // namespace qlws
