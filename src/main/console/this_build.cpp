/*
 * Answers with a constant: no setting or argument changes it at run time.
 */
#include "main/console/this_build.hpp"

namespace qlws {

CloudAddressRule this_build_cloud_address_rule() { return CloudAddressRule::https_only; }

}  // namespace qlws
