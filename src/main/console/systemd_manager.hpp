// The console edition under systemd (a unit of Type=notify): READY=1 once
// the services are up, WATCHDOG=1 from the loop's ticks when the unit sets
// WatchdogSec=, STOPPING=1 when the exit begins. Nothing on Windows, and
// nothing when systemd did not start the program (no NOTIFY_SOCKET).
#pragma once

#include <memory>

#include "main/console/service_manager.hpp"

namespace qlws {

// The manager for this run: systemd's when it started the program, else one
// that tells nobody.
std::unique_ptr<ServiceManager> systemd_manager_if_present();

}  // namespace qlws
