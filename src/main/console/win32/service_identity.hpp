// The names of the Windows service of one program directory. Every directory
// has its own service, named from its directory_key, and the service runs as
// its own virtual account "NT SERVICE\{name}": an account no other program
// shares, with no password, no right beyond what it is granted (the program
// directory), and a profile of its own for the stored login token.
#pragma once

#include <filesystem>
#include <string>

namespace qlws {

// The service's log beside the program (it has no terminal).
inline constexpr const char* kServiceLogName = "服务日志.txt";

struct ServiceIdentity {
  std::string name;          // "QuorloListWebServer_{8 hex digits}"
  std::string display_name;  // "Quorlo列表/网站服务器（{dir}）"
  std::string account;       // "NT SERVICE\{name}"
  std::string account_sid;   // S-1-5-80-…
};

ServiceIdentity service_identity(const std::filesystem::path& program_dir);

}  // namespace qlws
