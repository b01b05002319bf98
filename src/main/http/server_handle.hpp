// Binding, starting and stopping one HTTP service: the handle the UI thread
// keeps for a running service, and the operations on it. All of these run on
// the UI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "main/http/http_server.hpp"
#include "main/http/service_event.hpp"
#include "main/traffic/traffic_sink.hpp"

namespace qlws {

inline constexpr std::string_view kPortInUseText = "端口已被其他程序占用，请在设置中修改监听端口";
inline constexpr int kBindAttempts = 12;

// Called after failed attempt `attempt` (0-based) before the next one.
using BindPause = std::function<void(int attempt)>;

// 40 ms + 25 ms × attempt.
std::chrono::milliseconds bind_pause_for(int attempt);
void default_bind_pause(int attempt);

// Creates a server on `address` ("0.0.0.0:{port}"), trying twelve times with
// a pause after each failure (another program, or our own service stopped a
// moment ago, may still hold the port).
Result<std::shared_ptr<HttpServer>> bind_with_retry(const std::string& address,
                                                    const BindPause& pause = default_bind_pause,
                                                    const ServerOptions& options = {});

// One running service. Dropping a handle stops its service first.
struct ServerHandle {
  std::shared_ptr<HttpServer> server;  // null once taken out by stop_service
  std::jthread thread;                 // runs serve_loop until its stop is requested
  std::uint16_t port = 0;
  std::uint64_t serial = 0;  // carried by this run's Started and Stopped events

  ServerHandle() = default;
  ServerHandle(ServerHandle&& other) noexcept = default;
  ServerHandle& operator=(ServerHandle&& other) noexcept;
  ServerHandle(const ServerHandle&) = delete;
  ServerHandle& operator=(const ServerHandle&) = delete;
  ~ServerHandle();

  bool running() const { return server != nullptr || thread.joinable(); }
};

// Binds "0.0.0.0:{port}" (bind_with_retry) and starts the serving thread
// "http-{label}" on `root` for `service`. Port 0 takes a free port; the handle and the
// Started event carry the port actually bound. The Started event is queued
// before this returns. `wake_ui` is called on the serving thread when the
// traffic waiting for the UI thread fills a batch. The list service draws
// on its own part of the descriptor budget; files directly in
// `private_dirs` (the program's folder, the token key's) are never served.
// `pause` is bind_with_retry's. A `sink` takes every answered request and
// the open connections on the serving thread (see traffic_sink.hpp); null:
// nothing is recorded.
Result<ServerHandle> start_serving(ServiceId service, std::filesystem::path root, std::uint16_t port,
                                   ServiceEventSender events, UiWake wake_ui = {},
                                   const std::vector<std::filesystem::path>& private_dirs = {},
                                   const BindPause& pause = default_bind_pause,
                                   std::shared_ptr<TrafficSink> sink = nullptr);

// Requests the serving thread's stop, stops the server (listener closed and every connection
// reset when this returns, so the port can be bound again at once, also
// where a port is held exclusively), waits for the serving thread, then
// pauses 80 ms.
void stop_service(ServerHandle& handle);

}  // namespace qlws
