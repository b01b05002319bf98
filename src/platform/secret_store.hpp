// Protection of a stored secret (the cloud login token) for the current user.
// Windows: the Data Protection API of the user's logon credentials. Linux:
// AES-256-GCM under a random per-user key kept in the user's configuration
// directory with owner-only permissions. The stored text carries a prefix
// that names its form, so it is never mistaken for a plain token.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

inline constexpr std::string_view kDpapiSecretPrefix = "dpapi:";
inline constexpr std::string_view kAesGcmSecretPrefix = "aes256gcm:";

// The prefix of the form this platform writes.
#ifdef _WIN32
inline constexpr std::string_view kNativeSecretPrefix = kDpapiSecretPrefix;
#else
inline constexpr std::string_view kNativeSecretPrefix = kAesGcmSecretPrefix;
#endif

// True when `stored` is in any protected form, this platform's or another's.
bool is_protected_secret(std::string_view stored);

// The stored text of `clear`, in this platform's protected form. Fails when
// the protection is unavailable (for example the key cannot be created).
Result<std::string> protect_secret(std::string_view clear);

// The clear text of a value in this platform's protected form; nothing when it
// is in another form, corrupt, or cannot be opened by this user.
std::optional<std::string> unprotect_secret(std::string_view stored);

// Puts the Linux key file into `dir` instead of the user's configuration
// directory, so that tests never touch the real one; an empty path restores
// the default. Has no effect on Windows.
void set_secret_key_directory(const std::filesystem::path& dir);

// The key file in use (Linux; empty on Windows).
std::filesystem::path secret_key_path();

}  // namespace qlws
