// "service install|uninstall|start|stop|status": the console edition of a
// program directory as a Windows service, and "service run", its run under
// the service control manager. Linux has none of these (systemd runs the
// program; README).
#pragma once

#include <ostream>

#include "main/console/program_options.hpp"
#include "main/console/serve_setup.hpp"

namespace qlws {

// Returns the exit status (program_options.hpp); `serve` is the run itself,
// for ServiceAction::Run.
int run_service_command(ServiceAction action, const ServeFunction& serve, std::ostream& out, std::ostream& err);

}  // namespace qlws
