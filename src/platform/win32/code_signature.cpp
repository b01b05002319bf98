/*
 * Has the system verify a file's signature and reports either who signed it or why it was refused.
 * verified_signer runs the check, lets signer_of read the leaf certificate from the state which
 * that check left behind, and then releases the state. This order matters, because the certificate
 * belongs to the state. A refusal becomes text in trust_error_text, which prefers the system's
 * message to the built-in table.
 */
#include "platform/win32/code_signature.hpp"

// wintrust.h needs the full windows.h, which WIN32_LEAN_AND_MEAN trims.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <vector>

#include "common/text/utf8.hpp"

namespace qlws {

namespace {

// Wine's message table has no text for most trust codes.
const char* known_trust_error(LONG status) {
  // LONG is signed and these codes have the top bit set, so they arrive as negative numbers; the
  // cast makes them equal to the labels.
  switch (static_cast<unsigned long>(status)) {
    case 0x800B0100: return "No signature was present in the subject";
    case 0x80096010: return "The digital signature of the object did not verify";
    case 0x800B0109: return "A certificate chain processed, but terminated in a root certificate which is not trusted by the trust provider";
    case 0x800B010A: return "A certificate chain could not be built to a trusted root authority";
    case 0x800B0101: return "A required certificate is not within its validity period";
    case 0x800B0004: return "The subject is not trusted for the specified action";
    case 0x800B0111: return "The certificate was explicitly marked as untrusted by the user";
    case 0x800B0003: return "The form specified for the subject is not one supported or known by the specified trust provider";
    case 0x80092026: return "The cryptographic operation failed due to a local security option setting";
    default: return nullptr;
  }
}

// The name Windows shows as the publisher: the subject's common name (or,
// without one, its first name of another kind).
std::string subject_name(PCCERT_CONTEXT cert) {
  // The first call only asks for the length, which counts the terminating zero. A length of 1 is
  // therefore an empty name, and the view below drops the zero with size - 1.
  const DWORD size = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (size <= 1) return {};
  std::vector<wchar_t> name(size);
  CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
  return wide_to_utf8(std::wstring_view(name.data(), size - 1));
}

// Every part of the subject, most significant first ("CN=…, O=…, C=…").
std::string whole_subject(PCCERT_CONTEXT cert) {
  // Certificates usually store the subject from the country down to the common name; the reverse
  // flag turns that round so that CN comes first.
  const DWORD kind = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
  const DWORD size = CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, kind, nullptr, 0);
  if (size <= 1) return {};
  std::vector<wchar_t> text(size);
  CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, kind, text.data(), size);
  return wide_to_utf8(std::wstring_view(text.data(), size - 1));
}

// The leaf certificate of the first signer of a verified file.
CodeSigner signer_of(HANDLE state) {
  // The pointers obtained here belong to the verification state and are not freed. They hold only
  // until verified_signer closes it, so the names are copied out into strings. An empty result is
  // not passed on as success: verified_signer turns it into an error.
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  if (data == nullptr) return {};
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return {};
  const PCCERT_CONTEXT cert = signer->pasCertChain[0].pCert;
  if (cert == nullptr) return {};
  return {subject_name(cert), whole_subject(cert)};
}

}  // namespace

std::string trust_error_text(LONG status) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer to its own buffer through this argument,
  // hence the cast, and LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1
  // as they are, since no arguments are supplied for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer != nullptr) {
    std::wstring_view view(buffer, length);
    // System messages end in a full stop and a line break. They are cut so that the code can
    // follow on the same line: "Access is denied.\r\n" becomes "Access is denied (os error
    // 0x80070005)".
    while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' ' ||
                             view.back() == L'.' || view.back() == L'。')) {
      view.remove_suffix(1);
    }
    message = wide_to_utf8(view);
  }
  if (buffer != nullptr) LocalFree(buffer);
  if (message.empty()) {
    const char* known = known_trust_error(status);
    message = known != nullptr ? known : "The signature could not be verified";
  }
  // "0x", eight digits and the terminating zero take 11 bytes.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return message + " (os error " + code + ")";
}

Result<CodeSigner> verified_signer(HANDLE file, const std::filesystem::path& path) {
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  // The check works on the file the caller already holds open, not on whatever the path may name
  // by now.
  file_info.hFile = file;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof trust;
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &file_info;
  // VERIFY keeps its findings in hWVTStateData until a second call with CLOSE, made with the same
  // structure.
  trust.dwStateAction = WTD_STATEACTION_VERIFY;

  // INVALID_HANDLE_VALUE as the window says that no user is there to be asked, in line with
  // WTD_UI_NONE.
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  CodeSigner signer;
  // This has to come before the CLOSE call, which frees what signer_of reads.
  if (status == ERROR_SUCCESS) signer = signer_of(trust.hWVTStateData);
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  // The state is closed after a refusal as well. The result of this call is dropped, so status
  // still holds the verdict of the verification.
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);

  if (status != ERROR_SUCCESS) return fail(trust_error_text(status));
  // An accepted signature without readable names is an error too, so callers that compare signers
  // never get an empty field.
  if (signer.name.empty() || signer.subject.empty()) return fail("无法读取签名证书的名称");
  return signer;
}

}  // namespace qlws
