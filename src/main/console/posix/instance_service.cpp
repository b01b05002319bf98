/*
 * The POSIX answers: no service process is reported, and a peer's id is accepted only when root
 * asks about a directory that this id owns.
 */
#include "main/console/instance_service.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qlws {

std::optional<std::uint32_t> running_service_process(const std::filesystem::path&) { return std::nullopt; }

bool superuser_trusts_directory_owner(const std::filesystem::path& dir, std::string_view peer_user_id) {
  if (geteuid() != 0) return false;
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return false;
  // Compared as decimal text.
  return std::to_string(info.st_uid) == peer_user_id;
}

std::string_view ctl_access_text() { return "只有运行本程序的用户和 root 可以发送命令"; }

}  // namespace qlws
