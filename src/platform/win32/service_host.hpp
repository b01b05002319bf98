// This process as a service of the service control manager: connects to it,
// runs the service's body on the thread the manager gives it, reports its
// state, and passes a stop or the system's shut-down on. Windows-only.
#pragma once

#include <cstdint>
#include <functional>

#include "common/result.hpp"

namespace qlws {

// What the body tells the manager.
class ServiceStatusReport {
 public:
  virtual ~ServiceStatusReport() = default;
  virtual void running() = 0;   // it serves: SERVICE_RUNNING, a stop is accepted
  virtual void starting() = 0;  // still starting, but moving: the wait hint is renewed
  virtual void stopping() = 0;  // the exit has begun: SERVICE_STOP_PENDING
};

// Runs `body` as the service this process was started as and returns its
// status once the manager knows the service stopped (a status other than 0
// is reported as the service's own exit code). `on_stop` runs on the
// manager's thread when a stop or the shut-down arrives; the body then ends
// soon. An error when the process was not started by the manager.
Result<int> run_as_service(const std::function<int(ServiceStatusReport&)>& body, std::function<void()> on_stop);

}  // namespace qlws
