// The local HTTPS servers that CTest starts for the client tests
// (tests/fixtures/tls_server.py): where they listen and which CA issued their
// certificates, and a guard that makes this process trust that CA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qlws::test {

struct TlsFixture {
  std::uint16_t trusted = 0;      // certificate for 127.0.0.1 and localhost, issued by the test CA
  std::uint16_t wrong_name = 0;   // issued by the test CA for another name
  std::uint16_t self_signed = 0;  // not issued by the test CA
  std::filesystem::path ca_pem;
  std::filesystem::path ca_der;
  std::filesystem::path files_dir;  // what the servers answer GET /files/NAME with

  // "https://{host}:{port}{target}"
  static std::string url(std::uint16_t port, std::string_view target,
                         std::string_view host = "127.0.0.1");
};

// The running fixture, or nothing when QLWS_TLS_FIXTURE_DIR is not set (the
// test program was started outside CTest) or the servers are not up.
std::optional<TlsFixture> load_tls_fixture();

// While it lives, requests of this process accept certificates issued by the
// fixture's CA. On Linux the client's test hook adds the CA file; on Windows
// the CA is added to the current user's ROOT store (of the Wine prefix the
// tests run in) and removed again at the end.
class TrustedTestCa {
 public:
  explicit TrustedTestCa(const TlsFixture& fixture);
  ~TrustedTestCa();
  TrustedTestCa(const TrustedTestCa&) = delete;
  TrustedTestCa& operator=(const TrustedTestCa&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  std::string ca_der_;  // Windows: the CA as added to the store, to find it again
};

}  // namespace qlws::test
