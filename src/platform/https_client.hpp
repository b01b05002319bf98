// The HTTP(S) client every outgoing request of the program goes through: the
// cloud calls, the update check and download, and public address discovery.
// One interface with two implementations, libcurl on Linux and WinHTTP on
// Windows; redirects, the status rule and the failure texts are decided once,
// in portable code, so both platforms behave and word failures alike.
//
// Certificates are always verified against the platform's trust store; there
// is deliberately no way to turn that off. Requests share no state: any number
// may run at once on different threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlws {

enum class HttpMethod { get, post };

// What a request does when the server answers with a redirect.
enum class RedirectPolicy {
  follow,           // follow up to kHttpMaxRedirects hops
  forbid,           // any redirect is a failure
  same_host_https,  // follow only to https on the same host name; any other is a failure
  https_only,       // follow only to https, on any host; a redirect to http is a failure
};

struct HttpHeader {
  std::string name;
  std::string value;
};

// Stops a request from another thread at once, even one that waits on a
// server that has gone silent: the request then fails with kind aborted.
// Thread-safe; one request at a time may use it.
class HttpCancel {
 public:
  void cancel();
  bool cancelled() const;

  // For the platform's client, around each call that may wait on the
  // network: `abort` ends such a call (it closes the request's handle). It
  // runs on cancel() only while a call is inside wait_begin()/wait_end(), so
  // that no other call ever meets the closed handle. wait_begin() is false
  // when the request is cancelled; wait_end() is true when `abort` ran.
  void bind(std::function<void()> abort);
  bool wait_begin();
  bool wait_end();
  void unbind();

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  bool waiting_ = false;
  bool aborted_ = false;
  std::function<void()> abort_;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;                  // http:// or https://
  std::vector<HttpHeader> headers;  // sent in this order
  std::string body;                 // sent with POST
  // Limit for the whole request: every hop's connect, send and receive. Without
  // one, the client only gives up on a connection that stays silent for
  // kHttpIdleLimit.
  std::optional<std::chrono::milliseconds> time_limit;
  RedirectPolicy redirects = RedirectPolicy::follow;
  // Lets another thread stop the request; it must outlive the request.
  HttpCancel* cancel = nullptr;
  // The most body bytes the caller takes. An answer that announces a longer
  // body, or sends one, is a failure of kind too_large, and the transfer stops
  // there: nothing past the limit is read or kept.
  std::optional<std::size_t> body_limit;
};

inline constexpr int kHttpMaxRedirects = 10;
inline constexpr std::chrono::seconds kHttpIdleLimit{30};
// Body chunks handed to a stream sink are never larger than this.
inline constexpr std::size_t kHttpChunkBytes = 8192;
inline constexpr std::size_t kHttpWholeBody = std::numeric_limits<std::size_t>::max();

enum class HttpFailureKind {
  status,             // the server answered 400 or higher
  cannot_connect,     // no connection to the host's port (refused, unreachable)
  name_not_resolved,  // the host name has no address
  timed_out,          // the time limit (or the idle limit) ran out
  certificate,        // the server's certificate did not verify
  redirect,           // a redirect the request's policy does not allow, or too many
  too_large,          // the body is longer than the request's body_limit
  aborted,            // the caller's sink asked to stop
  other,              // anything else; the text carries the platform's detail
};

struct HttpFailure {
  HttpFailureKind kind = HttpFailureKind::other;
  int status = 0;             // the HTTP status, for kind status
  bool body_started = false;  // the answer's head had arrived: a failure while reading the body
  std::string text;           // one line, e.g. "https://h/p 返回 HTTP 500"
};

template <class T>
using HttpResult = std::expected<T, HttpFailure>;

struct HttpResponse {
  int status = 0;  // below 400
  std::string body;
};

// Sends the request and reads the body whole, or only its first `max_body_bytes`
// bytes (the transfer then stops early and that counts as success).
HttpResult<HttpResponse> http_fetch(const HttpRequest& request,
                                    std::size_t max_body_bytes = kHttpWholeBody);

// Sends the request and hands the body over as it arrives. `on_status` is
// called once with the final status (below 400) before any chunk; `on_chunk`
// then receives the body in order, in chunks of at most kHttpChunkBytes bytes.
// Either returning false stops the transfer with a failure of kind aborted.
// Returns the final status.
using HttpStatusSink = std::function<bool(int status)>;
using HttpChunkSink = std::function<bool(std::string_view chunk)>;
HttpResult<int> http_stream(const HttpRequest& request, const HttpStatusSink& on_status,
                            const HttpChunkSink& on_chunk);

// The final answer's head as http_stream_head hands it over.
struct HttpAnswerHead {
  int status = 0;
  // The announced body length; nothing when the answer does not give one
  // (chunked, or read to the end of the connection).
  std::optional<std::uint64_t> content_length;
};
using HttpHeadSink = std::function<bool(const HttpAnswerHead& head)>;

// http_stream, with the announced body length beside the status (for a
// download's progress).
HttpResult<int> http_stream_head(const HttpRequest& request, const HttpHeadSink& on_head,
                                 const HttpChunkSink& on_chunk);

}  // namespace qlws
