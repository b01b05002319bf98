// Token protection on Windows: the Data Protection API, scoped to the current
// user's logon credentials. Another account, or another machine, cannot open
// the stored value.
#include "platform/secret_store.hpp"

#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include "platform/os_error.hpp"
#include "platform/secret_text.hpp"

namespace qlws {

namespace {

// Extra input of the protection: a value protected by another program of the
// same user for its own purpose does not open as our token.
constexpr char kEntropy[] = "quorlo_list_web_server list_token v1";

DATA_BLOB blob_of(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                   reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes the output buffer of a Crypt*Data call and frees it.
std::string take_blob(DATA_BLOB& blob) {
  std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  SecureZeroMemory(blob.pbData, blob.cbData);
  LocalFree(blob.pbData);
  return bytes;
}

}  // namespace

Result<std::string> protect_secret(std::string_view clear) {
  DATA_BLOB in = blob_of(clear);
  DATA_BLOB entropy = blob_of(std::string_view(kEntropy, sizeof kEntropy - 1));
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out)) {
    return fail(os_error_text(static_cast<int>(GetLastError())));
  }
  return std::string(kDpapiSecretPrefix) + base64_encode(take_blob(out));
}

std::optional<std::string> unprotect_secret(std::string_view stored) {
  if (!stored.starts_with(kDpapiSecretPrefix)) return std::nullopt;
  const auto sealed = base64_decode(stored.substr(kDpapiSecretPrefix.size()));
  if (!sealed || sealed->empty()) return std::nullopt;
  DATA_BLOB in = blob_of(*sealed);
  DATA_BLOB entropy = blob_of(std::string_view(kEntropy, sizeof kEntropy - 1));
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    return std::nullopt;
  }
  return take_blob(out);
}

void set_secret_key_directory(const std::filesystem::path&) {}

std::filesystem::path secret_key_path() { return {}; }

}  // namespace qlws
