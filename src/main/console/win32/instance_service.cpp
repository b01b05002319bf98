/*
 * Finds the process of a directory's Windows service by asking the service control manager for the
 * name that service_identity derives from the directory, and gives the Windows answers to two
 * questions about access.
 */
#include "main/console/instance_service.hpp"

#include "main/console/win32/service_identity.hpp"
#include "platform/win32/service_control_manager.hpp"

namespace qlws {

std::optional<std::uint32_t> running_service_process(const std::filesystem::path& dir) {
  auto status = query_service_status(service_identity(dir).name);
  if (!status || status->process_id == 0) return std::nullopt;
  // A service that is stopping does not count, even while it still has a process id.
  if (status->state != ServiceState::Running && status->state != ServiceState::StartPending) return std::nullopt;
  return status->process_id;
}

bool superuser_trusts_directory_owner(const std::filesystem::path&, std::string_view) { return false; }

std::string_view ctl_access_text() {
  return "只有运行本程序的用户和管理员可以发送命令；向服务发送命令，请在“以管理员身份运行”的命令提示符中执行 ctl";
}

}  // namespace qlws
