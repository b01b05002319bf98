// One HTTP exchange through WinHTTP: its own session per exchange, redirects
// and cookies switched off (the portable client follows redirects itself),
// certificates verified against the system's trust store as WinHTTP always
// does. WinHTTP only has per-step time limits, so each step gets what is left
// of the request's limit.
#include "platform/http_exchange.hpp"

#include <windows.h>
#include <winhttp.h>

#include <charconv>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"

namespace qlws::http_detail {

namespace {

class Handle {
 public:
  explicit Handle(HINTERNET h) : h_(h) {}
  ~Handle() {
    if (h_ != nullptr) WinHttpCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Someone else has closed it.
  void forget() { h_ = nullptr; }

 private:
  HINTERNET h_;
};

// WinHTTP's own codes have no text in the system's message table, and Wine's
// winhttp.dll carries none either; their names serve where no text is found.
const char* winhttp_error_name(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "The operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "The server name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "A connection with the server could not be established";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "The connection with the server was reset or terminated";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "The server response could not be parsed";
    case ERROR_WINHTTP_SECURE_FAILURE: return "A security error occurred";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "A security channel error occurred";
    case ERROR_WINHTTP_SECURE_INVALID_CA: return "The certificate authority is not trusted";
    case ERROR_WINHTTP_SECURE_INVALID_CERT: return "The certificate is invalid";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID: return "The certificate's name does not match the host";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID: return "The certificate has expired or is not yet valid";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: return "The certificate has been revoked";
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED: return "The certificate's revocation could not be checked";
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return "The certificate is not valid for this use";
    default: return nullptr;
  }
}

std::string winhttp_error_text(DWORD code) {
  if (code < WINHTTP_ERROR_BASE || code > WINHTTP_ERROR_LAST) {
    return os_error_text(static_cast<int>(code));
  }
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer != nullptr) {
    std::wstring_view view(buffer, length);
    while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' ')) {
      view.remove_suffix(1);
    }
    message = wide_to_utf8(view);
  }
  if (buffer != nullptr) LocalFree(buffer);
  if (message.empty()) {
    const char* name = winhttp_error_name(code);
    message = name != nullptr ? name : "WinHTTP error";
  }
  return message + " (os error " + std::to_string(code) + ")";
}

bool is_certificate_error(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return true;
    default:
      return false;
  }
}

std::unexpected<ExchangeFailure> timed_out() {
  return std::unexpected(ExchangeFailure{HttpFailureKind::timed_out, {}});
}

// The failure for the calling thread's last WinHTTP error. Past the deadline
// every failure is the time limit's doing, whatever step noticed it.
ExchangeFailure last_failure(const ExchangeRequest& request) {
  const DWORD code = GetLastError();
  if (request.deadline && Clock::now() >= *request.deadline) return {HttpFailureKind::timed_out, {}};
  if (code == ERROR_WINHTTP_TIMEOUT) return {HttpFailureKind::timed_out, {}};
  if (code == ERROR_WINHTTP_NAME_NOT_RESOLVED) return {HttpFailureKind::name_not_resolved, {}};
  if (code == ERROR_WINHTTP_CANNOT_CONNECT) return {HttpFailureKind::cannot_connect, {}};
  if (is_certificate_error(code)) return {HttpFailureKind::certificate, winhttp_error_text(code)};
  return {HttpFailureKind::other, winhttp_error_text(code)};
}

std::unexpected<ExchangeFailure> aborted() {
  return std::unexpected(ExchangeFailure{HttpFailureKind::aborted, {}});
}

// Runs the calls that may wait on the network (send, wait for the answer,
// read) so that the request's cancel ends them at once: it closes the request
// handle, which makes Windows end a waiting call. The handle is closed only
// while such a call runs, so no other call meets it closed.
class Waiter {
 public:
  Waiter(const ExchangeRequest& request, Handle& handle) : request_(request), handle_(handle) {
    if (request_.cancel) request_.cancel->bind([h = handle.get()] { WinHttpCloseHandle(h); });
  }
  ~Waiter() {
    if (request_.cancel) request_.cancel->unbind();
  }
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // `call` makes one WinHTTP call on the handle and returns its result.
  template <class Call>
  std::expected<void, ExchangeFailure> wait(Call call) {
    HttpCancel* cancel = request_.cancel;
    if (cancel != nullptr && !cancel->wait_begin()) return aborted();
    const BOOL done = call(handle_.get());
    const DWORD error = GetLastError();
    if (cancel != nullptr && cancel->wait_end()) {
      handle_.forget();  // the cancel has closed it
      return aborted();
    }
    if (done) return {};
    SetLastError(error);
    return std::unexpected(last_failure(request_));
  }

 private:
  const ExchangeRequest& request_;
  Handle& handle_;
};

// Gives every step of `handle` what is left of the request's limit, or the
// idle limit when there is none; false when nothing is left.
bool set_time_left(HINTERNET handle, const ExchangeRequest& request) {
  int left = static_cast<int>(std::chrono::milliseconds(kHttpIdleLimit).count());
  if (request.deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(*request.deadline - Clock::now());
    if (ms.count() <= 0) return false;
    left = static_cast<int>(std::min<long long>(ms.count(), 0x7FFFFFFF));
  }
  // Waiting for the answer's head has a limit of its own, apart from the four.
  DWORD response_limit = static_cast<DWORD>(left);
  WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_limit,
                   sizeof response_limit);
  return WinHttpSetTimeouts(handle, left, left, left, left) != FALSE;
}

std::wstring header_block(const std::vector<HttpHeader>& headers) {
  std::string block;
  for (const auto& h : headers) block += h.name + ": " + h.value + "\r\n";
  return utf8_to_wide(block);
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// The body length the head announces, where it binds: not for answers that
// never have a body, nor for a chunked one.
std::optional<unsigned long long> content_length(HINTERNET request, int status) {
  if (status < 200 || status == 204 || status == 304) return std::nullopt;
  if (query_text(request, WINHTTP_QUERY_TRANSFER_ENCODING)) return std::nullopt;
  const auto text = query_text(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  const std::string digits = wide_to_utf8(*text);
  unsigned long long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Reads the body to its end, checking that it is as long as announced:
// WinHTTP reports a connection closed early as a normal end.
std::expected<void, ExchangeFailure> read_body(HINTERNET handle, Waiter& waiter,
                                               const ExchangeRequest& request, int status,
                                               const BodySink& on_chunk) {
  const auto announced = content_length(handle, status);
  unsigned long long received = 0;
  char buffer[kHttpChunkBytes];
  for (;;) {
    if (!set_time_left(handle, request)) return timed_out();
    DWORD read = 0;
    const auto got =
        waiter.wait([&](HINTERNET h) { return WinHttpReadData(h, buffer, sizeof buffer, &read); });
    if (!got) return std::unexpected(got.error());
    if (read == 0) break;
    received += read;
    if (!on_chunk(std::string_view(buffer, read))) return aborted();
  }
  if (announced && received < *announced) {
    return std::unexpected(ExchangeFailure{
        HttpFailureKind::other, "the connection closed after " + std::to_string(received) +
                                    " of " + std::to_string(*announced) + " bytes"});
  }
  return {};
}

std::expected<ExchangeHead, ExchangeFailure> send_and_receive(HINTERNET handle, Waiter& waiter,
                                                              const ExchangeRequest& request) {
  const std::wstring headers = header_block(*request.headers);
  const DWORD body_size = static_cast<DWORD>(request.body.size());
  void* body = body_size == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data());
  const auto sent = waiter.wait([&](HINTERNET h) {
    return WinHttpSendRequest(h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              static_cast<DWORD>(headers.size()), body, body_size, body_size, 0);
  });
  if (!sent) return std::unexpected(sent.error());
  if (!set_time_left(handle, request)) return timed_out();
  const auto answered = waiter.wait([](HINTERNET h) { return WinHttpReceiveResponse(h, nullptr); });
  if (!answered) return std::unexpected(answered.error());
  ExchangeHead head;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::unexpected(last_failure(request));
  }
  head.status = static_cast<int>(status);
  head.content_length = content_length(handle, head.status);
  if (const auto location = query_text(handle, WINHTTP_QUERY_LOCATION)) {
    head.location = wide_to_utf8(*location);
  }
  return head;
}

// No agent name: WinHTTP then sends no User-Agent of its own. The system's
// proxy settings apply (Windows 8.1 and later); older systems only know
// WinHTTP's own proxy setting.
HINTERNET open_session() {
  const DWORD kinds[] = {WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY};
  for (const DWORD access : kinds) {
    if (HINTERNET session = WinHttpOpen(nullptr, access, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0)) {
      return session;
    }
  }
  return nullptr;
}

std::wstring host_name(const HttpUrl& url) {
  std::string host = url.host;
  if (host.starts_with("[")) host = host.substr(1, host.size() - 2);
  return utf8_to_wide(host);
}

}  // namespace

std::expected<void, ExchangeFailure> perform_exchange(const ExchangeRequest& request,
                                                      const HeadSink& on_head,
                                                      const BodySink& on_chunk) {
  const HttpUrl& url = *request.url;
  const Handle session(open_session());
  if (!session) return std::unexpected(last_failure(request));
  if (!set_time_left(session.get(), request)) return timed_out();
  const Handle connection(WinHttpConnect(session.get(), host_name(url).c_str(), url.port, 0));
  if (!connection) return std::unexpected(last_failure(request));
  Handle handle(WinHttpOpenRequest(
      connection.get(), request.method == HttpMethod::post ? L"POST" : L"GET",
      utf8_to_wide(url.target).c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
      url.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!handle) return std::unexpected(last_failure(request));
  Waiter waiter(request, handle);
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
  if (!set_time_left(handle.get(), request)) return timed_out();

  const auto head = send_and_receive(handle.get(), waiter, request);
  if (!head) return std::unexpected(head.error());
  if (!on_head(*head)) return {};
  return read_body(handle.get(), waiter, request, head->status, on_chunk);
}

}  // namespace qlws::http_detail
