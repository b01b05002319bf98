#include "main/http/serve_loop.hpp"

#include <array>

#include "main/http/request_handler.hpp"

namespace qlws {

namespace {

// Answers on the serving thread. The log line and the visit of a request
// reach the queue before its answer goes out.
class ServiceResponder final : public RequestResponder {
 public:
  explicit ServiceResponder(const ServingContext& context) : context_(context) {}

  HttpAnswer answer(const IncomingRequest& request) override {
    HandlerOptions options;
    options.memory = &memory_;
    HandledRequest handled =
        handle_request({request.method, request.target, request.client}, context_.root, context_.label, options);
    std::array<ServiceEvent, 2> events;
    std::size_t count = 0;
    if (handled.log) events[count++] = std::move(*handled.log);
    if (handled.visit_path) events[count++] = ServiceVisit{context_.label, std::move(*handled.visit_path)};
    if (count > 0) context_.events.send_all(events.begin(), events.begin() + count);
    return std::move(handled.answer);
  }

  void server_error(std::string text) override {
    context_.events.send(ServiceLogLine{"[" + context_.label + "] HTTP 错误：" + text, LogLevel::Warning});
  }

 private:
  const ServingContext& context_;
  HandlerMemory memory_;
};

}  // namespace

void serve_loop(ServingContext context) {
  if (!context.stop_flag->load()) {
    ServiceResponder responder(context);
    context.server->run(responder);
  }
  context.events.send(ServiceStopped{context.label, context.serial});
}

}  // namespace qlws
