// Authenticode verification of an executable through the system's trust
// provider (WinVerifyTrust), on a handle the caller holds open, and the name
// of the certificate that signed it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "platform/self_update.hpp"

namespace qlws {

// Who signed the file (the signing certificate's common name, as Windows
// shows the publisher, and its whole subject) when it carries a signature
// that the system accepts; otherwise the system's reason. `file` must be open
// for reading and stay open during the call.
Result<CodeSigner> verified_signer(HANDLE file, const std::filesystem::path& path);

// The text for a trust provider's result: the system's message (or the
// code's well-known wording when the system has none), then " (os error 0x…)".
std::string trust_error_text(LONG status);

}  // namespace qlws
