// The settings of the window program's test builds, which the end-to-end
// tests (tests/window/win32/) start: the self-update's end-to-end test updates
// from one to the other, the keep-alive's test has its build restarted. The
// version is a compile definition (QLWS_TEST_VERSION), and the manifest is
// QLWS_TEST_MANIFEST_NAME on the local HTTPS test server
// (tests/fixtures/tls_server.py). A build with QLWS_TEST_SHORT_KEEP_ALIVE
// restarts within a second, gives up after three restarts and takes a main
// window that has not answered for four seconds as hung.
//
// That server listens on a port the system picks when it starts, so no fixed
// port can collide with anything else on the machine; the build knows only
// where the server writes its ports (QLWS_TEST_TLS_PORTS, a path in the build
// tree) and reads the port from there each time it asks for the manifest.
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/paths.hpp"
#include "main/update/update_check.hpp"
#include "main/win32/this_build.hpp"

namespace qlws::win {

namespace {

// The "trusted=PORT" line of the ports file; "0" when there is none.
std::string trusted_port() {
  std::string file = QLWS_TEST_TLS_PORTS;
  if (file.starts_with("/")) file = "Z:" + file;  // the Unix path through drive Z: under Wine
  std::ifstream in(path_from_utf8(file));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("trusted=")) return line.substr(8);
  }
  return "0";
}

}  // namespace

UpdateBuild this_update_build() {
  UpdateBuild build = maker_update_build();
  build.version = QLWS_TEST_VERSION;
  build.manifest_url = "https://127.0.0.1:" + trusted_port() + "/files/" + QLWS_TEST_MANIFEST_NAME;
  return build;
}

KeepAliveTimings this_keep_alive_timings() {
  KeepAliveTimings timings;
#ifdef QLWS_TEST_SHORT_KEEP_ALIVE
  using namespace std::chrono_literals;
  timings.restart_delays = {200ms, 400ms, 800ms};
  timings.restart_limit = 3;
  timings.hang_limit = 4s;
  timings.check_interval = 250ms;
#endif
  return timings;
}

}  // namespace qlws::win
