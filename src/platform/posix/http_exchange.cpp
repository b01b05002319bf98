// One HTTP exchange through libcurl: its own easy handle per exchange, no
// redirect following (the portable client decides), HTTP/1.1, certificates
// verified by libcurl's defaults.
#include "platform/http_exchange.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#include "common/text/ascii.hpp"
#include "platform/posix/https_test_hooks.hpp"

namespace qlws {

namespace {

// Guards test_ca_bundle, which one thread may set while another starts an exchange.
std::mutex test_ca_mutex;
std::string test_ca_bundle;

// Returns a copy made under the lock, so the caller can use it after the lock is released.
std::string current_test_ca_bundle() {
  std::lock_guard lock(test_ca_mutex);
  return test_ca_bundle;
}

}  // namespace

void set_test_ca_bundle(std::string path) {
  std::lock_guard lock(test_ca_mutex);
  test_ca_bundle = std::move(path);
}

namespace http_detail {

namespace {

// Exchanges may start on several threads at once; call_once makes the others wait until the first
// has finished the set-up.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// State shared by the header and body callbacks during one transfer. It lives on
// perform_exchange's stack and holds pointers to the caller's sinks. The flags record why a
// callback stopped, since libcurl reports the same CURLE_WRITE_ERROR for a declined body and a
// stopped sink.
struct Transfer {
  CURL* easy = nullptr;
  const HeadSink* on_head = nullptr;
  const BodySink* on_chunk = nullptr;
  ExchangeHead head;
  bool head_done = false;
  bool body_skipped = false;  // on_head declined the body
  bool sink_stopped = false;  // on_chunk asked to stop
};

std::string_view trim_line(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// libcurl calls this once for each complete header line, the status line and the closing blank
// line included. Returning anything but the line's length ends the transfer.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    t.head.location.clear();  // a new head, after an interim 1xx one
    t.head.content_length.reset();
    return n;
  }
  // The blank line ends a head, so only now are the status and all headers known.
  if (trim_line(line).empty()) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // An interim head is passed over: with 100 followed by 200, the first blank line returns here
    // and on_head sees only the 200.
    if (status < 200) return n;
    t.head.status = static_cast<int>(status);
    curl_off_t length = -1;
    // libcurl gives -1 for an unknown length, for example with a chunked body; content_length then
    // stays unset, which differs from a length of 0.
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      t.head.content_length = static_cast<std::uint64_t>(length);
    }
    t.head_done = true;
    if (!(*t.on_head)(t.head)) {
      t.body_skipped = true;
      return 0;  // stops the transfer
    }
    return n;
  }
  const std::size_t colon = line.find(':');
  // "location: /next\r\n" yields "/next": the name is compared without regard to case and the line
  // end is trimmed. If the header is repeated, the last one counts.
  if (colon != std::string_view::npos && ascii_iequals(trim_line(line.substr(0, colon)), "Location")) {
    t.head.location = std::string(trim_line(line.substr(colon + 1)));
  }
  return n;
}

// Asked by libcurl at least once a second, also while nothing arrives; a
// true cancel ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Any non-zero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which
  // perform_exchange reports as aborted.
  return static_cast<const HttpCancel*>(user)->cancelled() ? 1 : 0;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.body_skipped) return 0;
  // The view points into libcurl's buffer and is valid only during this call, so a sink must copy
  // what it wants to keep.
  if (!(*t.on_chunk)(std::string_view(data, size * count))) {
    t.sink_stopped = true;
    return 0;
  }
  return size * count;
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
  return std::ranges::any_of(headers, [&](const HttpHeader& h) { return ascii_iequals(h.name, name); });
}

// The caller's headers in order. libcurl would add "Expect: 100-continue" to
// larger bodies and a form Content-Type to a POST without one; an empty
// "Name:" line tells it not to.
HeaderList header_list(const ExchangeRequest& request) {
  curl_slist* list = nullptr;
  for (const auto& h : *request.headers) {
    // libcurl reads "Name:" as an order to leave the header out, so a header with an empty value
    // has to be written "Name;" to be sent at all.
    const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    // The text is copied into the list, so `line` may go out of scope.
    list = curl_slist_append(list, line.c_str());
  }
  list = curl_slist_append(list, "Expect:");
  if (request.method == HttpMethod::post && !has_header(*request.headers, "Content-Type")) {
    list = curl_slist_append(list, "Content-Type:");
  }
  return HeaderList(list);
}

// Sets the time limits; false when the deadline has already passed.
bool set_limits(CURL* easy, const ExchangeRequest& request) {
  if (!request.deadline) {
    // Without a deadline only silence is limited: connecting may take `idle` seconds, and
    // afterwards a transfer slower than 1 byte per second for that long is ended. A long download
    // that keeps moving may run on.
    const long idle = static_cast<long>(kHttpIdleLimit.count());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, idle);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idle);
    return true;
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*request.deadline - Clock::now());
  // libcurl takes a timeout of 0 as no limit. The cast cuts 0.4 ms down to 0, so 0 has to count as
  // expired here.
  if (left.count() <= 0) return false;
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  return true;
}

// Prefers the text from the error buffer, which is usually more specific, and falls back to
// libcurl's general text for the code when the buffer is empty.
ExchangeFailure classify(CURLcode code, const char* message) {
  std::string detail = message[0] != '\0' ? message : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return {HttpFailureKind::name_not_resolved, detail};
    case CURLE_COULDNT_CONNECT: return {HttpFailureKind::cannot_connect, detail};
    case CURLE_OPERATION_TIMEDOUT: return {HttpFailureKind::timed_out, detail};
    case CURLE_PEER_FAILED_VERIFICATION: return {HttpFailureKind::certificate, detail};
    default: return {HttpFailureKind::other, detail};
  }
}

}  // namespace

std::expected<void, ExchangeFailure> perform_exchange(const ExchangeRequest& request,
                                                      const HeadSink& on_head,
                                                      const BodySink& on_chunk) {
  global_init();
  Easy easy(curl_easy_init());
  if (!easy) return std::unexpected(ExchangeFailure{HttpFailureKind::other, "curl_easy_init failed"});
  CURL* e = easy.get();
  if (!set_limits(e, request)) return std::unexpected(ExchangeFailure{HttpFailureKind::timed_out, {}});

  Transfer transfer{e, &on_head, &on_chunk};
  // Starts zeroed so that classify can tell whether libcurl wrote a message. libcurl keeps the
  // pointer, so the buffer must last through the transfer.
  char message[CURL_ERROR_SIZE] = {};
  const std::string url = request.url->text();
  // libcurl does not copy the list; it must stay alive until curl_easy_perform has returned.
  const HeaderList headers = header_list(request);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(kHttpChunkBytes));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  if (request.cancel) {
    // Progress reporting is off by default, and on_progress would not be called without this.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, request.cancel);
  }
  if (request.method == HttpMethod::post) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The body is not copied either, so request.body must stay unchanged until the transfer ends.
    // Giving its size explicitly lets it contain zero bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  if (const std::string ca = current_test_ca_bundle(); !ca.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
  }

  const CURLcode code = curl_easy_perform(e);
  // Tested before the code is classified: a stopped sink arrives as CURLE_WRITE_ERROR and would
  // otherwise be reported as some other failure.
  if (transfer.sink_stopped || code == CURLE_ABORTED_BY_CALLBACK) {
    return std::unexpected(ExchangeFailure{HttpFailureKind::aborted, {}});
  }
  // A write error caused by on_head declining the body is a success: the caller has the head it
  // wanted.
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.body_skipped)) {
    // Without a final head on_head was never called, so the caller has no status to work with and
    // even CURLE_OK counts as a failure.
    if (!transfer.head_done) {
      return std::unexpected(ExchangeFailure{HttpFailureKind::other, "no response head"});
    }
    return {};
  }
  return std::unexpected(classify(code, message));
}

}  // namespace http_detail
}  // namespace qlws
