// Messages from a serving thread to the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "common/channel.hpp"
#include "main/http/service_id.hpp"
#include "main/http/traffic_batch.hpp"
#include "main/log/log_level.hpp"

namespace qlws {

// `serial` tells two runs of one service apart: a site stopped and started
// again on another port gets a new one.
struct ServiceStarted {
  ServiceId service;
  std::uint16_t port = 0;
  std::uint64_t serial = 0;
};
struct ServiceStopped {
  ServiceId service;
  std::uint64_t serial = 0;
};
// A line for the log. The serving threads' lines are traffic; a warning that
// another thread sends through the same queue says it is the program's own.
struct ServiceLogLine {
  std::string text;
  LogLevel level = LogLevel::Info;
  LogSource source = LogSource::Traffic;
};
// A file was answered with 200: its path relative to the root, "/"-separated.
struct ServiceVisit {
  ServiceId service;
  std::string path;
};
// The request lines and visits of a serving thread come in batches: this
// event says that `batch` holds records to take (see traffic_batch.hpp).
struct ServiceTraffic {
  std::shared_ptr<TrafficBatch> batch;
};

using ServiceEvent = std::variant<ServiceStarted, ServiceStopped, ServiceLogLine, ServiceVisit, ServiceTraffic>;
using ServiceEventSender = Channel<ServiceEvent>::Sender;
// Asks the UI thread to tick now rather than at its next timer; any thread.
using UiWake = std::function<void()>;

}  // namespace qlws
