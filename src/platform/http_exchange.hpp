// The one thing each platform's HTTP library does for the client: a single
// request/answer exchange with no redirect following. The portable client
// (https_client.cpp) builds redirects, the status rule and the failure texts
// on top of it, so the platforms only differ in the detail they report.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_url.hpp"
#include "platform/https_client.hpp"

namespace qlws::http_detail {

using Clock = std::chrono::steady_clock;

struct ExchangeRequest {
  HttpMethod method = HttpMethod::get;
  const HttpUrl* url = nullptr;
  const std::vector<HttpHeader>* headers = nullptr;
  std::string_view body;
  std::optional<Clock::time_point> deadline;  // none: only the idle limit applies
  HttpCancel* cancel = nullptr;               // may stop the exchange from another thread
};

struct ExchangeHead {
  int status = 0;
  std::string location;  // the Location header, empty when there is none
  std::optional<std::uint64_t> content_length;  // where the head announces one that binds
};

struct ExchangeFailure {
  HttpFailureKind kind = HttpFailureKind::other;
  std::string detail;  // the library's own description, for certificate and other
};

// Called once when the final (non-1xx) head has arrived; false ends the
// exchange without reading the body, and that is not a failure.
using HeadSink = std::function<bool(const ExchangeHead&)>;
// Receives the body in order, at most kHttpChunkBytes at a time; false ends the
// exchange with a failure of kind aborted.
using BodySink = std::function<bool(std::string_view)>;

std::expected<void, ExchangeFailure> perform_exchange(const ExchangeRequest& request,
                                                      const HeadSink& on_head,
                                                      const BodySink& on_chunk);

}  // namespace qlws::http_detail
