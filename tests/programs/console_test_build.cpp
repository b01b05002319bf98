// The headless edition's test build: the program's entry, except that
// config.json may also point the cloud addresses at plain http on loopback,
// where the tests' stand-in for the cloud service listens
// (tests/support/fake_cloud_service.hpp). The end-to-end cloud tests run it;
// the program itself takes https only.
#include "main/console/this_build.hpp"

namespace qlws {

CloudAddressRule this_build_cloud_address_rule() { return CloudAddressRule::also_loopback_http; }

}  // namespace qlws
