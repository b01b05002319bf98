// Test-only: lets the Linux client also trust the certificates of a CA bundle
// file, so tests can talk to a local HTTPS server with a certificate from
// their own CA. Verification stays on; the system's CA directory is still
// used beside the file. Never called by the program.
#pragma once

#include <string>

namespace qlws {

// An empty path returns to the default trust store.
void set_test_ca_bundle(std::string path);

}  // namespace qlws
