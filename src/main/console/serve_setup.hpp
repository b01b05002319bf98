// How the console edition's run is set up by what started it: a terminal,
// or the Windows service control manager.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "main/app/instance_guard.hpp"
#include "main/console/service_manager.hpp"

namespace qlws {

struct ServeSetup {
  std::ostream& out;        // the log and the console's own lines
  ServiceManager& manager;  // told when the run is ready, alive and stopping
  InstanceEdition edition;  // Console, or Service under the service manager
  // The program directory given with --dir; none: the executable's.
  std::optional<std::filesystem::path> dir = std::nullopt;
};

// The run itself (main.cpp): the program's exit status.
using ServeFunction = std::function<int(const ServeSetup&)>;

}  // namespace qlws
