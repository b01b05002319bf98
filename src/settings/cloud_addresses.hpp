// The rule for the two cloud addresses of config.json. The password and the
// token travel to `api_base`, and `cloud_base` is the base of the public
// addresses the program hands out: the program takes https addresses only,
// so that neither travels in the clear. Test builds of the program also take
// plain http to the loopback address, for a stand-in service that has no
// certificate; nothing in config.json can ask for that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/app_config.hpp"

namespace qlws {

enum class CloudAddressRule {
  https_only,          // the program
  also_loopback_http,  // test builds: http://127.0.0.1, localhost or [::1] as well
};

// Whether `address` may stand in `api_base` or `cloud_base` under `rule`.
bool cloud_address_allowed(std::string_view address, CloudAddressRule rule);

// Sets each of api_base and cloud_base that breaks the rule to its default,
// with one line for the start-up log for each.
std::vector<std::string> refuse_insecure_cloud_addresses(AppConfig& config, CloudAddressRule rule);

}  // namespace qlws
