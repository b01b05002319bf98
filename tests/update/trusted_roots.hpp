// The test roots this test program trusts for its whole run: the CA of the
// local HTTPS servers and, on Windows, the root of the code-signing test
// certificates. Both go into the store before the first chain is built (a
// global test environment): Wine's chain engine reads the ROOT store once and
// does not see certificates added after that.
#pragma once

#include <filesystem>
#include <optional>

#include "support/tls_fixture.hpp"

namespace qlws::test {

// The HTTPS servers, or nothing outside CTest; `tls_trusted` tells whether
// their CA could be added.
const std::optional<TlsFixture>& update_tls_fixture();
bool tls_trusted();

// The signed test programs (tests/fixtures/code_signing.py), or an empty
// path outside CTest; `signing_root_trusted` tells whether their root could
// be added.
const std::filesystem::path& code_signing_dir();
bool signing_root_trusted();

}  // namespace qlws::test
