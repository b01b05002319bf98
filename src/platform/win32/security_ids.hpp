// Accounts as Windows names them, by their SIDs in text form ("S-1-5-…"):
// who runs a process, who is at the other end of a pipe, and the account of
// a service. Windows-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// The user of an access token (a HANDLE); its membership of the
// Administrators group as the token grants it (an elevated one).
Result<std::string> token_user_sid(void* token);
bool token_is_administrator(void* token);

// The user this process runs as.
Result<std::string> process_user_sid();
// The user another process runs as; an error when this process may not look.
Result<std::string> user_sid_of_process(std::uint32_t process_id);

// The SID of the virtual account "NT SERVICE\{name}" of a service: S-1-5-80
// followed by the SHA-1 digest of the name in upper case (UTF-16), as five
// 32-bit words. The service manager derives the same one.
std::string service_account_sid(std::string_view service_name);

// SHA-1 and SHA-256 of `bytes` (the system's cryptography provider).
std::string sha1_digest(std::string_view bytes);
std::string sha256_digest(std::string_view bytes);

}  // namespace qlws
