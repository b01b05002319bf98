/*
 * Refuses each service action with one line on err and the usage status.
 */
#include "main/console/service_command.hpp"

namespace qlws {

int run_service_command(ServiceAction, const ServeFunction&, std::ostream&, std::ostream& err) {
  err << "这一版没有 service 命令：在 Linux 上请用 systemd 运行本程序（见 README）。" << std::endl;
  return kExitUsage;
}

}  // namespace qlws
