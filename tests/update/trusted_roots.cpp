/*
 * Adds the test roots before the first test runs and takes them away after the last. A global
 * environment fills one shared Roots object, and the accessors at the end read from it, so they
 * give useful answers only once its SetUp has run. What is absent stays empty and is not an error;
 * the tests decide whether to skip.
 */
#include "update/trusted_roots.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/paths.hpp"

namespace qlws::test {

namespace {

struct Roots {
  std::optional<TlsFixture> tls;
  std::unique_ptr<TrustedTestCa> tls_trust;
  std::filesystem::path signing_dir;
  std::unique_ptr<TrustedTestCa> signing_trust;
};

Roots& roots() {
  static Roots r;
  return r;
}

std::filesystem::path signing_fixture_dir() {
  const char* value = std::getenv("QLWS_CODE_SIGNING_DIR");
  if (value == nullptr || *value == '\0') return {};
  std::string text = value;
#ifdef _WIN32
  if (text.starts_with("/")) text = "Z:" + text;  // the Unix path through drive Z:
#endif
  auto dir = path_from_utf8(text);
  // The directory counts only if it holds root.der, which SetUp needs.
  return std::filesystem::exists(dir / "root.der") ? dir : std::filesystem::path();
}

class TrustedRootsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Roots& r = roots();
    r.tls = load_tls_fixture();
    if (r.tls) r.tls_trust = std::make_unique<TrustedTestCa>(*r.tls);
    r.signing_dir = signing_fixture_dir();
    if (!r.signing_dir.empty()) {
      TlsFixture root;  // the trust guard needs only the CA's DER file
      root.ca_der = r.signing_dir / "root.der";
      r.signing_trust = std::make_unique<TrustedTestCa>(root);
    }
  }
  void TearDown() override {
    // Ends the trust here and not during static destruction; the fixture data stays readable.
    roots().tls_trust.reset();
    roots().signing_trust.reset();
  }
};

// Registered during static initialization, before main runs the tests; GoogleTest owns and deletes
// the object.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TrustedRootsEnvironment);

}  // namespace

const std::optional<TlsFixture>& update_tls_fixture() { return roots().tls; }
bool tls_trusted() { return roots().tls_trust && roots().tls_trust->ok(); }
const std::filesystem::path& code_signing_dir() { return roots().signing_dir; }
bool signing_root_trusted() { return roots().signing_trust && roots().signing_trust->ok(); }

}  // namespace qlws::test
