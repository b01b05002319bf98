// Windows: WinHTTP trusts what the current user's ROOT store holds, so the
// fixture's CA goes there for the duration of the tests, and out again.
#include <windows.h>
#include <wincrypt.h>

#include "support/temp_dir.hpp"
#include "support/tls_fixture.hpp"

namespace qlws::test {

namespace {

HCERTSTORE open_user_root() {
  return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
}

}  // namespace

// Changes are committed at once: the registry-backed store is otherwise
// written out only when its last reference goes, and until then other opens
// of it (such as the chain engine's) do not see them.
TrustedTestCa::TrustedTestCa(const TlsFixture& fixture) {
  ca_der_ = read_file(fixture.ca_der);
  HCERTSTORE store = open_user_root();
  if (ca_der_.empty() || store == nullptr) return;
  ok_ = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                         reinterpret_cast<const BYTE*>(ca_der_.data()),
                                         static_cast<DWORD>(ca_der_.size()),
                                         CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE &&
        CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr) != FALSE;
  CertCloseStore(store, 0);
}

TrustedTestCa::~TrustedTestCa() {
  if (ca_der_.empty()) return;
  HCERTSTORE store = open_user_root();
  PCCERT_CONTEXT wanted =
      CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(ca_der_.data()),
                                   static_cast<DWORD>(ca_der_.size()));
  if (store != nullptr && wanted != nullptr) {
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
    if (found != nullptr && CertDeleteCertificateFromStore(found)) {  // frees `found`
      CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    }
  }
  if (wanted != nullptr) CertFreeCertificateContext(wanted);
  if (store != nullptr) CertCloseStore(store, 0);
}

}  // namespace qlws::test
