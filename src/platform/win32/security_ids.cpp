/*
 * Turns the user of a token or a process into a SID in text form, builds a service account's SID
 * from its name, and hashes bytes through the system's CNG functions. Both process lookups open a
 * token for querying and hand it to token_user_sid, which only borrows it, so they close it
 * themselves.
 */
#include "platform/win32/security_ids.hpp"

#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <vector>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

Result<std::string> sid_to_text(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return fail(os_error_text(static_cast<int>(GetLastError())));
  std::string result = wide_to_utf8(text);
  LocalFree(text);
  return result;
}

// The result is filled only after the last step succeeds, so a failure anywhere gives an empty
// string.
std::string digest(LPCWSTR algorithm, std::string_view bytes) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0))) return {};
  std::string result;
  DWORD length = 0, size = 0;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The provider states the digest's length: 20 bytes for SHA-1, 32 for SHA-256.
  if (BCRYPT_SUCCESS(BCryptGetProperty(provider, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                       sizeof length, &size, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
    std::string out(length, '\0');
    if (BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                      static_cast<ULONG>(bytes.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(out.data()), length, 0))) {
      result = std::move(out);
    }
    // The hash object has to go before the provider it was created from.
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(provider, 0);
  return result;
}

}  // namespace

Result<std::string> token_user_sid(void* token) {
  // The system puts the SID behind the TOKEN_USER that points to it, so the buffer has room for
  // the longest SID and must outlive the pointer.
  alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    return fail(os_error_text(static_cast<int>(GetLastError())));
  }
  return sid_to_text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

bool token_is_administrator(void* token) {
  unsigned char sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
  BOOL member = FALSE;
  // The token must be an impersonation token, or null for the caller's own; a primary token makes
  // the call fail, which reads as false. A group marked deny-only does not count as membership.
  return CheckTokenMembership(token, sid, &member) && member;
}

Result<std::string> process_user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return fail(os_error_text(static_cast<int>(GetLastError())));
  }
  auto sid = token_user_sid(token);
  CloseHandle(token);
  return sid;
}

Result<std::string> user_sid_of_process(std::uint32_t process_id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (!process) return fail(os_error_text(static_cast<int>(GetLastError())));
  HANDLE token = nullptr;
  const BOOL opened = OpenProcessToken(process, TOKEN_QUERY, &token);
  // Kept before CloseHandle, which may overwrite it; it means something only if opening the token
  // failed.
  const DWORD error = GetLastError();
  CloseHandle(process);
  if (!opened) return fail(os_error_text(static_cast<int>(error)));
  auto sid = token_user_sid(token);
  CloseHandle(token);
  return sid;
}

std::string service_account_sid(std::string_view service_name) {
  std::wstring name = utf8_to_wide(service_name);
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  // The hash covers the UTF-16 bytes without a terminator: "ab" becomes "AB", hashed as 41 00 42
  // 00.
  const std::string bytes(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
  const std::string hash = sha1_digest(bytes);
  std::string sid = "S-1-5-80";
  for (std::size_t i = 0; i + 4 <= hash.size(); i += 4) {
    std::uint32_t word = 0;
    // Each group of four bytes is read lowest byte first: 01 02 03 04 gives 0x04030201 and adds
    // "-67305985".
    for (std::size_t b = 0; b < 4; ++b) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(hash[i + b])) << (8 * b);
    sid += "-" + std::to_string(word);
  }
  return sid;
}

std::string sha1_digest(std::string_view bytes) { return digest(BCRYPT_SHA1_ALGORITHM, bytes); }
std::string sha256_digest(std::string_view bytes) { return digest(BCRYPT_SHA256_ALGORITHM, bytes); }

}  // namespace qlws
