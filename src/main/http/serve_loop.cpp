#include "main/http/serve_loop.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "main/http/http_limits.hpp"
#include "main/http/request_handler.hpp"

namespace qlws {

namespace {

constexpr std::chrono::milliseconds kReceiveWait{200};

// Bytes of the batch's in-memory answers not yet handed to the server.
std::uint64_t owned_bytes(const HttpAnswer& answer) {
  const auto* bytes = std::get_if<std::string>(&answer.body);
  return bytes ? bytes->size() : 0;
}

}  // namespace

void serve_loop(ServingContext context) {
  std::vector<PendingRequest> batch;
  std::vector<HttpAnswer> answers;
  std::vector<ServiceEvent> events;
  while (!context.stop_flag->load()) {
    if (auto error = context.server->receive(kReceiveWait, batch)) {
      if (context.stop_flag->load() || error->find("unblocked") != std::string::npos) break;
      context.events.send(ServiceLogLine{"[" + context.label + "] HTTP 错误：" + *error, LogLevel::Warning});
      continue;
    }
    if (batch.empty()) continue;

    // Memory for answers that slow clients have not taken yet is bounded per
    // server: once it is spent, files are streamed from disk instead.
    std::uint64_t pending = context.server->buffered_bytes();
    for (PendingRequest& request : batch) {
      HandlerOptions options;
      const std::uint64_t room =
          pending < http_limits::kMaxBufferedBodyBytes ? http_limits::kMaxBufferedBodyBytes - pending : 0;
      options.max_in_memory = std::min(http_limits::kStreamThreshold, room);
      HandledRequest handled =
          handle_request({request.method(), request.target(), request.client()}, context.root,
                         context.label, options);
      pending += owned_bytes(handled.answer);
      if (handled.log) events.emplace_back(std::move(*handled.log));
      if (handled.visit_path) events.emplace_back(ServiceVisit{context.label, std::move(*handled.visit_path)});
      answers.push_back(std::move(handled.answer));
    }
    // The batch's log lines and visits reach the queue before its answers go out.
    context.events.send_all(events.begin(), events.end());
    events.clear();
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i].respond(std::move(answers[i]));
    answers.clear();
    batch.clear();
  }

  context.events.send(ServiceStopped{context.label, context.serial});
}

}  // namespace qlws
