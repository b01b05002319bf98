// The portable half of the client: redirect following under the request's
// policy, the rule that a status of 400 or higher is a failure, the body cap
// and limit, and the one wording of every failure. Each platform supplies only
// perform_exchange (posix/ and win32/http_exchange.cpp).
#include "platform/https_client.hpp"

#include "common/text/ascii.hpp"
#include "common/text/outside_text.hpp"
#include "platform/http_exchange.hpp"

namespace qlws {

namespace {

using http_detail::Clock;
using http_detail::ExchangeFailure;
using http_detail::ExchangeHead;

HttpFailure failure(HttpFailureKind kind, std::string text, bool body_started = false) {
  return HttpFailure{kind, 0, body_started, std::move(text)};
}

// A name or value with a line break would let it add headers of its own
// (a token from an answer, say); such a request is refused before it is sent.
bool headers_valid(const std::vector<HttpHeader>& headers) {
  const auto clean = [](std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; without it the literal would end after
    // "\r\n".
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  };
  for (const auto& h : headers) {
    if (h.name.empty() || h.name.find(':') != std::string::npos || !clean(h.name) ||
        !clean(h.value)) {
      return false;
    }
  }
  return true;
}

// The library's detail kept to one line.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

std::string with_detail(std::string text, const std::string& detail) {
  if (!detail.empty()) text += "：" + one_line(detail);
  return text;
}

HttpFailure describe(const ExchangeFailure& f, const HttpUrl& url, bool body_started) {
  const std::string address = url.text();
  switch (f.kind) {
    case HttpFailureKind::cannot_connect:
      return failure(f.kind, "无法连接到 " + url.host + ":" + std::to_string(url.port),
                     body_started);
    case HttpFailureKind::name_not_resolved:
      return failure(f.kind, "无法解析主机名 " + url.host, body_started);
    case HttpFailureKind::timed_out:
      return failure(f.kind, "请求 " + address + " 超时", body_started);
    case HttpFailureKind::certificate:
      return failure(f.kind, with_detail(url.host + " 的服务器证书未通过验证", f.detail),
                     body_started);
    case HttpFailureKind::aborted:
      return failure(f.kind, "请求 " + address + " 已中止", body_started);
    // Status, redirect and too_large failures are worded by their own code in this file, so
    // whatever else arrives here is reported as other.
    default:
      return failure(HttpFailureKind::other, with_detail("请求 " + address + " 失败", f.detail),
                     body_started);
  }
}

// "1 MB", "64 KB" or "100 字节".
std::string size_text(std::size_t bytes) {
  // A larger unit is used just for exact multiples, so the limit is never rounded: 2048 gives "2
  // KB", while 1536 stays in bytes.
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " 字节";
}

HttpFailure too_large_failure(const HttpUrl& url, std::size_t limit) {
  return failure(HttpFailureKind::too_large,
                 url.text() + " 的应答超过 " + size_text(limit) + "，已停止读取", true);
}

HttpFailure status_failure(const HttpUrl& url, int status) {
  HttpFailure f = failure(HttpFailureKind::status,
                          url.text() + " 返回 HTTP " + std::to_string(status));
  f.status = status;
  return f;
}

bool is_redirect(const ExchangeHead& head) {
  const int s = head.status;
  // A redirect status without a Location cannot be followed; run() then treats the answer as final
  // and returns its status.
  return (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && !head.location.empty();
}

// Whether the policy lets a request at `from` go on to `to`.
bool redirect_allowed(RedirectPolicy policy, const HttpUrl& from, const HttpUrl& to) {
  switch (policy) {
    case RedirectPolicy::follow: return true;
    case RedirectPolicy::forbid: return false;
    // Plain comparison is enough because parse_http_url has lowered both names. The port plays no
    // part.
    case RedirectPolicy::same_host_https: return to.secure && to.host == from.host;
    case RedirectPolicy::https_only: return to.secure;
  }
  return false;
}

bool is_body_header(const HttpHeader& h) {
  return ascii_iequals(h.name, "Content-Type") || ascii_iequals(h.name, "Content-Length");
}

// The method and body of the next hop: 303, and 301/302 after a POST, continue
// as a GET without the body (what browsers and libcurl do); 307/308 keep both.
void adjust_for_redirect(int status, HttpMethod& method, std::string_view& body,
                         std::vector<HttpHeader>& headers) {
  // A 302 after a POST goes on as a GET, while a 307 after a POST sends the same body again.
  const bool to_get = status == 303 || ((status == 301 || status == 302) && method == HttpMethod::post);
  if (!to_get) return;
  method = HttpMethod::get;
  body = {};
  // These headers describe a body that is no longer sent.
  std::erase_if(headers, is_body_header);
}

// One request with its redirects; `on_head` and `on_chunk` as in http_stream_head.
HttpResult<int> run(const HttpRequest& request, const HttpHeadSink& on_status,
                    const HttpChunkSink& on_chunk) {
  auto url = parse_http_url(request.url);
  if (!url) return std::unexpected(failure(HttpFailureKind::other, "无效的地址：" + request.url));
  if (!headers_valid(request.headers)) {
    return std::unexpected(failure(HttpFailureKind::other, "请求 " + url->text() + " 的请求头无效"));
  }
  std::optional<Clock::time_point> deadline;
  // Fixed once before the loop, so all hops share it: with a limit of 10 s, a first hop of 4 s
  // leaves 6 s for the rest.
  if (request.time_limit) deadline = Clock::now() + *request.time_limit;

  // Working copies, since adjust_for_redirect changes them between hops while the caller's request
  // is const. The body is a view into request.body.
  HttpMethod method = request.method;
  std::string_view body = request.body;
  std::vector<HttpHeader> headers = request.headers;
  for (int hop = 0;; ++hop) {
    ExchangeHead head;
    bool reading_body = false;
    bool sink_stopped = false;
    bool too_large = false;
    std::uint64_t received = 0;
    const auto on_head = [&](const ExchangeHead& h) {
      head = h;
      // Returning false here ends the exchange without a failure, so the code after
      // perform_exchange decides from head. The caller's sink therefore sees neither redirects nor
      // error answers.
      if (is_redirect(h) || h.status >= 400) return false;
      if (request.body_limit && h.content_length && *h.content_length > *request.body_limit) {
        too_large = true;  // announced too long: not a byte of it is read
        return false;
      }
      // Set before the sink is asked, so a stop by on_status is already reported with
      // body_started.
      reading_body = true;
      sink_stopped = !on_status(HttpAnswerHead{h.status, h.content_length});
      return !sink_stopped;
    };
    const auto on_body = [&](std::string_view chunk) {
      // Counted before the chunk is handed on, so the chunk that crosses the limit is dropped
      // whole. With a limit of 10000 and two chunks of 8192, the second brings the count to 16384
      // and on_chunk gets just the first.
      received += chunk.size();
      if (request.body_limit && received > *request.body_limit) {
        too_large = true;
        return false;
      }
      sink_stopped = !on_chunk(chunk);
      return !sink_stopped;
    };
    // Checked on every hop, so a cancel that arrives between two hops stops the request before the
    // next exchange starts.
    if (request.cancel && request.cancel->cancelled()) {
      return std::unexpected(describe({HttpFailureKind::aborted, {}}, *url, false));
    }
    const auto done = http_detail::perform_exchange(
        {method, &*url, &headers, body, deadline, request.cancel}, on_head, on_body);
    // Must come before the other checks: a stop in on_body comes back as an aborted exchange, and
    // a stop in on_head as a successful one, and neither tells that the limit was the cause.
    if (too_large) return std::unexpected(too_large_failure(*url, *request.body_limit));
    // sink_stopped counts even when done holds success, because a stop from on_status is no
    // failure to perform_exchange. A cancel counts just when the exchange failed, so one that
    // arrives after a complete answer does not spoil it.
    if (sink_stopped || (!done && request.cancel && request.cancel->cancelled())) {
      return std::unexpected(describe({HttpFailureKind::aborted, {}}, *url, reading_body));
    }
    if (!done) return std::unexpected(describe(done.error(), *url, reading_body));
    // The status is still 0 when the exchange reported success without on_head having run.
    if (head.status == 0) {
      return std::unexpected(describe({HttpFailureKind::other, "no response"}, *url, false));
    }
    if (head.status >= 400) return std::unexpected(status_failure(*url, head.status));
    if (!is_redirect(head)) return head.status;

    const auto next = resolve_location(*url, head.location);
    if (!next) {
      return std::unexpected(failure(HttpFailureKind::redirect,
                                     url->text() + " 重定向到无效地址 " + shown_outside_text(head.location)));
    }
    if (!redirect_allowed(request.redirects, *url, *next)) {
      return std::unexpected(failure(HttpFailureKind::redirect,
                                     url->text() + " 重定向到 " + next->text() + "，未跟随"));
    }
    // hop counts from 0, so the redirect answered at hop 9 is still followed (10 > 10 is false)
    // and the one at hop 10 fails: ten redirects, eleven exchanges at most.
    if (hop + 1 > kHttpMaxRedirects) {
      return std::unexpected(failure(HttpFailureKind::redirect, url->text() + " 重定向次数过多"));
    }
    adjust_for_redirect(head.status, method, body, headers);
    // The new address becomes the base for the next Location and the one named in later failure
    // texts.
    url = next;
  }
}

}  // namespace

void HttpCancel::cancel() {
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  cancelled_ = true;
  // Without a call in progress the flag alone is enough, as the next wait_begin() returns false.
  // abort_ runs with the mutex held, so wait_end() and unbind() block until it has finished, and
  // it must not call back into this object, whose mutex is not recursive.
  if (abort_ && waiting_) {
    abort_();
    aborted_ = true;
  }
}

bool HttpCancel::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void HttpCancel::bind(std::function<void()> abort) {
  std::lock_guard lock(mutex_);
  abort_ = std::move(abort);
  // cancelled_ is left as it is: once cancelled, the object stays so for later hops and later
  // requests.
  aborted_ = false;
}

bool HttpCancel::wait_begin() {
  std::lock_guard lock(mutex_);
  // Test and set happen under one lock, so a cancel() either comes first and is seen here, or
  // comes later, finds waiting_ set and runs abort_.
  if (cancelled_) return false;
  waiting_ = true;
  return true;
}

bool HttpCancel::wait_end() {
  std::lock_guard lock(mutex_);
  waiting_ = false;
  return aborted_;
}

void HttpCancel::unbind() {
  // Once this returns, abort_ is neither running nor able to start, so what it refers to may be
  // released.
  std::lock_guard lock(mutex_);
  abort_ = nullptr;
}

HttpResult<int> http_stream(const HttpRequest& request, const HttpStatusSink& on_status,
                            const HttpChunkSink& on_chunk) {
  return run(request, [&](const HttpAnswerHead& head) { return on_status(head.status); }, on_chunk);
}

HttpResult<int> http_stream_head(const HttpRequest& request, const HttpHeadSink& on_head,
                                 const HttpChunkSink& on_chunk) {
  return run(request, on_head, on_chunk);
}

HttpResult<HttpResponse> http_fetch(const HttpRequest& request, std::size_t max_body_bytes) {
  HttpResponse response;
  bool full = false;
  const auto on_status = [&](const HttpAnswerHead& head) {
    response.status = head.status;
    // With a maximum of 0 the transfer stops at the head, and the response carries just the
    // status.
    full = max_body_bytes == 0;
    return !full;
  };
  const auto on_chunk = [&](std::string_view chunk) {
    // Cannot wrap below zero, since the body never grows past the maximum. With a maximum of
    // 10000, a first chunk of 8192 leaves room for 1808 bytes of the next, and then full stops the
    // transfer.
    const std::size_t room = max_body_bytes - response.body.size();
    response.body.append(chunk.substr(0, room));
    full = response.body.size() == max_body_bytes;
    return !full;
  };
  auto status = run(request, on_status, on_chunk);
  // full tells this function's own stop, which run() reports as aborted, from a stop before the
  // maximum was reached; other failures are passed on even when full is set.
  if (!status && !(full && status.error().kind == HttpFailureKind::aborted)) {
    return std::unexpected(std::move(status.error()));
  }
  return response;
}

}  // namespace qlws
