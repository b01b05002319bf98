// Linux: the client's test hook points libcurl at the fixture's CA file.
#include "platform/posix/https_test_hooks.hpp"
#include "support/tls_fixture.hpp"

#include "common/paths.hpp"

namespace qlws::test {

TrustedTestCa::TrustedTestCa(const TlsFixture& fixture) {
  set_test_ca_bundle(path_to_utf8(fixture.ca_pem));
  ok_ = std::filesystem::exists(fixture.ca_pem);
}

TrustedTestCa::~TrustedTestCa() { set_test_ca_bundle(""); }

}  // namespace qlws::test
