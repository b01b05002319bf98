// Where a serving thread hands its traffic as it happens: every answered
// request as a RequestRecord, and the number of connections open. What takes
// them (the access log, the traffic statistics) sits behind this interface;
// the HTTP layer only calls it. Both calls come on the serving thread, in
// the middle of serving: a sink does little and never blocks on anything
// slow (a file, the UI thread), or every client of that service waits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "main/traffic/request_record.hpp"

namespace qlws {

class TrafficSink {
 public:
  // Every answered request, once, before its answer is written; refusals of
  // requests that could not be read (400, 431) too. The record's views live
  // for the call only.
  virtual void request_answered(const RequestRecord& record) = 0;
  // The service's open connections: after each accept, and after each
  // connection that closes while the service runs.
  virtual void connections_open(std::size_t open, std::int64_t unix_seconds) = 0;

 protected:
  ~TrafficSink() = default;
};

}  // namespace qlws
