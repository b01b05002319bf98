#include "main/console/systemd_manager.hpp"

#include <systemd/sd-daemon.h>

#include <chrono>
#include <cstdlib>

namespace qlws {
namespace {

using Clock = std::chrono::steady_clock;

class SystemdManager final : public ServiceManager {
 public:
  explicit SystemdManager(std::chrono::microseconds watchdog) : watchdog_(watchdog) {}

  void ready() override {
    (void)sd_notify(0, "READY=1\nSTATUS=列表服务运行中");
    ready_ = true;
    fed_at_ = Clock::now();
  }

  // Fed on the loop's tick: a UI thread stuck in a tick stops feeding, and
  // systemd ends and restarts the program. Twice per period, so one late
  // tick is not fatal.
  void alive() override {
    if (!ready_ || watchdog_.count() == 0) return;
    const auto now = Clock::now();
    if (now - fed_at_ < watchdog_ / 2) return;
    fed_at_ = now;
    (void)sd_notify(0, "WATCHDOG=1");
  }

  void stopping() override { (void)sd_notify(0, "STOPPING=1\nSTATUS=正在停止"); }

 private:
  std::chrono::microseconds watchdog_;
  bool ready_ = false;
  Clock::time_point fed_at_{};
};

}  // namespace

std::unique_ptr<ServiceManager> systemd_manager_if_present() {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  if (socket == nullptr || *socket == '\0') return std::make_unique<ServiceManager>();
  std::uint64_t usec = 0;
  // Not ours (another process's WATCHDOG_PID) or not set: no watchdog.
  if (sd_watchdog_enabled(0, &usec) <= 0) usec = 0;
  return std::make_unique<SystemdManager>(std::chrono::microseconds(usec));
}

}  // namespace qlws
