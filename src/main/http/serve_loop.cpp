#include "main/http/serve_loop.hpp"

#include <memory>
#include <optional>
#include <string_view>

#include "main/http/request_handler.hpp"

namespace qlws {

namespace {

// Answers on the serving thread. The log line and the visit of a request
// are in the service's traffic batch, and its record with the sink, before
// its answer goes out.
class ServiceResponder final : public RequestResponder {
 public:
  explicit ServiceResponder(const ServingContext& context)
      : context_(context),
        label_(context.service.label()),
        batch_(std::make_shared<TrafficBatch>(context.service)),
        sink_(context.sink.get()) {
    options_.memory = &memory_;
    options_.private_dirs = context_.private_dirs;
    options_.budget = &context_.server->descriptor_budget();
    options_.kind = context_.server->kind();
    options_.serve_dot_names = options_.kind == ServiceKind::List;
  }

  HttpAnswer answer(const IncomingRequest& request) override {
    HttpAnswer answer = answer_request({request.method, request.target, request.client}, context_.root,
                                       label_, options_, trace_);
    std::optional<std::string_view> visit;
    if (trace_.visited) visit = trace_.visit_path;
    report(batch_->add(trace_.log_level, trace_.log_text, visit));
    if (sink_ != nullptr) record(request, answer, visit);
    return answer;
  }

  void refused(unsigned status, const PeerAddress& client, std::int64_t unix_seconds) override {
    if (sink_ == nullptr) return;
    // Nothing of the request is known: no method, target or headers, and
    // the refusal has no body.
    RequestRecord record;
    record.unix_seconds = unix_seconds;
    record.client = client;
    record.status = status;
    sink_->request_answered(record);
  }

  void connections_changed(std::size_t open, std::int64_t unix_seconds) override {
    if (sink_ != nullptr) sink_->connections_open(open, unix_seconds);
  }

  void server_error(std::string text) override {
    // Through the batch too, so that it stays in order with the request lines.
    report(batch_->add(LogLevel::Warning, "[" + label_ + "] HTTP 错误：" + text, std::nullopt));
  }

 private:
  // The record's views point into the session's buffers and the trace, which
  // stay as they are until the answer is written.
  void record(const IncomingRequest& request, const HttpAnswer& answer, std::optional<std::string_view> visit) {
    RequestRecord record;
    record.unix_seconds = request.unix_seconds;
    record.client = request.client;
    record.method = request.method;
    record.target = request.target;
    record.version = request.version;
    record.status = answer.status;
    record.body_bytes = answer.head ? 0 : answer.content_length;
    record.referer = request.referer;
    record.user_agent = request.user_agent;
    record.visit = visit;
    sink_->request_answered(record);
  }

  void report(TrafficBatch::Added added) {
    if (added == TrafficBatch::Added::first) {
      context_.events.send(ServiceTraffic{batch_});
    } else if (added == TrafficBatch::Added::full && context_.wake_ui) {
      context_.wake_ui();
    }
  }

  const ServingContext& context_;
  const std::string label_;  // how its log lines name the service
  const std::shared_ptr<TrafficBatch> batch_;
  TrafficSink* const sink_;  // context_'s, or null
  HandlerMemory memory_;
  HandlerOptions options_;
  RequestTrace trace_;
};

}  // namespace

void serve_loop(ServingContext context, std::stop_token stop) {
  if (!stop.stop_requested()) {
    ServiceResponder responder(context);
    context.server->run(responder);
  }
  context.events.send(ServiceStopped{context.service, context.serial});
}

}  // namespace qlws
