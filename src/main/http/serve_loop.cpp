#include "main/http/serve_loop.hpp"

#include <memory>
#include <optional>
#include <string_view>

#include "main/http/request_handler.hpp"

namespace qlws {

namespace {

// Answers on the serving thread. The log line and the visit of a request
// are in the service's traffic batch before its answer goes out.
class ServiceResponder final : public RequestResponder {
 public:
  explicit ServiceResponder(const ServingContext& context)
      : context_(context), label_(context.service.label()), batch_(std::make_shared<TrafficBatch>(context.service)) {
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
    return answer;
  }

  void server_error(std::string text) override {
    // Through the batch too, so that it stays in order with the request lines.
    report(batch_->add(LogLevel::Warning, "[" + label_ + "] HTTP 错误：" + text, std::nullopt));
  }

 private:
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
  HandlerMemory memory_;
  HandlerOptions options_;
  RequestTrace trace_;
};

}  // namespace

void serve_loop(ServingContext context) {
  if (!context.stop_flag->load()) {
    ServiceResponder responder(context);
    context.server->run(responder);
  }
  context.events.send(ServiceStopped{context.service, context.serial});
}

}  // namespace qlws
