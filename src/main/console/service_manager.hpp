// What the console edition tells a service manager about its run: ready
// once its services are up, alive on every tick of its loop, stopping when
// its exit begins. The Windows service reports these to the service control
// manager; on a terminal nobody listens (this class itself does nothing).
#pragma once

namespace qlws {

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  virtual void ready() {}
  virtual void alive() {}
  virtual void stopping() {}
};

}  // namespace qlws
