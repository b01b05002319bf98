// The body of a serving thread: runs its server's event loop, answers each
// request as it is read and reports to the UI thread through the
// service-event queue: Started and Stopped as events, the request lines and
// visits in the run's traffic batch (traffic_batch.hpp). With a traffic
// sink, every answered request also goes to it as a RequestRecord, and the
// number of open connections as it changes, on this thread.
#pragma once

#include <stop_token>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/http/http_server.hpp"
#include "main/http/service_event.hpp"
#include "main/traffic/traffic_sink.hpp"

namespace qlws {

struct ServingContext {
  ServiceId service;
  std::filesystem::path root;
  std::uint16_t port = 0;
  std::uint64_t serial = 0;
  std::shared_ptr<HttpServer> server;
  ServiceEventSender events;
  // Asks the UI thread to take the traffic batch now (it filled up).
  UiWake wake_ui;
  // Real names of folders whose own files are never served (see
  // HandlerOptions::private_dirs).
  std::vector<std::filesystem::path> private_dirs;
  // Takes every answered request and the open connections; null: nothing
  // is recorded.
  std::shared_ptr<TrafficSink> sink;
};

// Serves until the server is stopped (see stop_service); a stop requested
// before the loop began ends it at once. Sends ServiceStopped last
// (start_serving has queued ServiceStarted before the thread began).
void serve_loop(ServingContext context, std::stop_token stop);

}  // namespace qlws
