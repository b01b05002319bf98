#include "main/http/server_handle.hpp"

#include <system_error>

#include "main/http/serve_loop.hpp"
#include "platform/os_error.hpp"
#include "platform/real_path.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

namespace {

constexpr std::chrono::milliseconds kPauseAfterStop{80};

// The folders as the served files' real names will name them; one that
// cannot be resolved (not there yet) as given.
std::vector<std::filesystem::path> real_names_of(const std::vector<std::filesystem::path>& dirs) {
  std::vector<std::filesystem::path> real;
  for (const auto& dir : dirs) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(dir, ec);
    real.push_back(real_path_of(dir).value_or(ec ? dir : std::move(absolute)));
  }
  return real;
}

}  // namespace

std::chrono::milliseconds bind_pause_for(int attempt) {
  return std::chrono::milliseconds(40 + 25 * attempt);
}

void default_bind_pause(int attempt) { std::this_thread::sleep_for(bind_pause_for(attempt)); }

Result<std::shared_ptr<HttpServer>> bind_with_retry(const std::string& address, const BindPause& pause,
                                                    const ServerOptions& options) {
  ServerCreateError last;
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    auto server = HttpServer::create(address, options);
    if (server) return std::move(*server);
    last = std::move(server.error());
    if (pause) pause(attempt);
  }
  // Recognised by the error code: the text is the system's and localised.
  if (is_address_in_use(last.native_code)) return fail(std::string(kPortInUseText));
  return fail("监听 " + address + " 失败：" + last.text);
}

ServerHandle& ServerHandle::operator=(ServerHandle&& other) noexcept {
  if (this != &other) {
    if (running()) stop_service(*this);
    server = std::move(other.server);
    thread = std::move(other.thread);
    port = other.port;
    serial = other.serial;
  }
  return *this;
}

ServerHandle::~ServerHandle() {
  if (running()) stop_service(*this);
}

Result<ServerHandle> start_serving(ServiceId service, std::filesystem::path root, std::uint16_t port,
                                   ServiceEventSender events, UiWake wake_ui,
                                   const std::vector<std::filesystem::path>& private_dirs, const BindPause& pause,
                                   std::shared_ptr<TrafficSink> sink) {
  ServerOptions options;
  options.kind = service.kind;
  auto server = bind_with_retry("0.0.0.0:" + std::to_string(port), pause, options);
  if (!server) return fail(std::move(server.error()));

  ServerHandle handle;
  handle.server = *server;
  handle.port = (*server)->port();
  static std::atomic<std::uint64_t> next_serial{1};
  handle.serial = next_serial.fetch_add(1);
  // Queued before the thread exists, so that it is there when the start
  // returns: an exit right after a start still shows the started line.
  events.send(ServiceStarted{service, handle.port, handle.serial});
  ServingContext context{std::move(service), std::move(root), handle.port, handle.serial,
                         std::move(*server), std::move(events), std::move(wake_ui),
                         real_names_of(private_dirs), std::move(sink)};
  try {
    handle.thread = std::jthread([context = std::move(context)](std::stop_token stop) mutable {
      set_current_thread_name("http-" + context.service.label());
      serve_loop(std::move(context), stop);
    });
  } catch (const std::system_error& e) {
    return fail(os_error_text(e.code()));  // the handle stops the server as it goes
  }
  return handle;
}

void stop_service(ServerHandle& handle) {
  handle.thread.request_stop();
  // The serving thread's loop ends once the server has closed everything.
  if (auto server = std::move(handle.server)) server->stop();
  if (handle.thread.joinable()) handle.thread.join();
  std::this_thread::sleep_for(kPauseAfterStop);
}

}  // namespace qlws
