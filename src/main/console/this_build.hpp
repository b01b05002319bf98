// What this executable of the headless edition was built to take. The
// program's answer (this_build.cpp, compiled into the program alone) is the
// https-only rule for the cloud addresses; the console test build brings a
// definition of its own (tests/programs/console_test_build.cpp), so that the
// same entry can talk to the tests' plain-HTTP stand-in for the cloud
// service on loopback.
#pragma once

#include "settings/cloud_addresses.hpp"

namespace qlws {

CloudAddressRule this_build_cloud_address_rule();

}  // namespace qlws
