// Messages from a serving thread to the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "common/channel.hpp"
#include "main/http/traffic_batch.hpp"
#include "main/log/log_level.hpp"

namespace qlws {

// Label of the list service; a site's label is kSiteLabelPrefix + its name.
inline constexpr const char* kListLabel = "列表";
inline constexpr const char* kSiteLabelPrefix = "网页:";

// `serial` tells two runs of a service under the same label apart: a site
// stopped and started again on another port gets a new one.
struct ServiceStarted {
  std::string label;
  std::uint16_t port = 0;
  std::uint64_t serial = 0;
};
struct ServiceStopped {
  std::string label;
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
  std::string label;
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
