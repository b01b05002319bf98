#include "main/console/systemd_manager.hpp"

namespace qlws {

// Windows has its own service manager (service_run.cpp).
std::unique_ptr<ServiceManager> systemd_manager_if_present() { return std::make_unique<ServiceManager>(); }

}  // namespace qlws
