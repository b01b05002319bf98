// The program's name, version and the addresses of its maker's services.
// The maker's host is one build setting (QLWS_MAKER_HOST); its default is a
// reserved name, so no login or token ever reaches a stranger's server.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "program_version.hpp"

#ifndef QLWS_MAKER_HOST
#define QLWS_MAKER_HOST "maker.invalid"
#endif

#ifndef QLWS_UPDATE_PUBLISHER
#define QLWS_UPDATE_PUBLISHER ""
#endif

namespace qlws {

inline constexpr std::string_view kProductTitle = "Quorlo列表/网站服务器";
// The project version of CMakeLists.txt.
inline constexpr std::string_view kProgramVersion = QLWS_PROGRAM_VERSION;
// The product identifier sent in every User-Agent to the maker's services.
inline constexpr std::string_view kUserAgentProduct = "Quorlo-ListWebServer";

inline constexpr std::string_view kMakerHost = QLWS_MAKER_HOST;

// Addresses of the maker's services.
inline std::string maker_site_base() { return "https://" + std::string(kMakerHost); }
inline std::string default_api_base() { return maker_site_base() + "/api/api.php"; }
inline std::string default_cloud_base() { return maker_site_base() + "/files"; }
inline std::string manifest_url() { return maker_site_base() + "/list-server/update.json"; }

// The signer whose updates an unsigned build accepts (a signed build accepts
// only its own signer). Empty: an unsigned build never replaces itself.
inline constexpr std::string_view kTrustedUpdatePublisher = QLWS_UPDATE_PUBLISHER;

// The two links of the welcome line and the text of the link label.
inline std::string maker_site_display_name() { return std::string(kMakerHost); }
inline constexpr std::string_view kUserGroupNumber = "000000000";
inline std::string user_group_url() { return maker_site_base() + "/group"; }

// Public what-is-my-address services, asked in this order. They carry no
// secret; each answers a GET with the caller's IPv4 address as plain text.
inline const std::array<std::string_view, 3> kPublicAddressServices = {
    "https://api.ipify.org",
    "https://ipinfo.io/ip",
    "https://checkip.amazonaws.com",
};

// The default of the setting `address_services`.
inline std::vector<std::string> default_address_services() {
  return {kPublicAddressServices.begin(), kPublicAddressServices.end()};
}

inline std::string user_agent() {
  return std::string(kUserAgentProduct) + "/" + std::string(kProgramVersion);
}

}  // namespace qlws
