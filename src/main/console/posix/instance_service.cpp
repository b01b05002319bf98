#include "main/console/instance_service.hpp"

namespace qlws {

std::optional<std::uint32_t> running_service_process(const std::filesystem::path&) { return std::nullopt; }

std::string_view ctl_access_text() { return "只有运行本程序的用户可以发送命令"; }

}  // namespace qlws
