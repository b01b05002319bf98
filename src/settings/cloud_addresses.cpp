/*
 * Holds the two cloud addresses of a configuration to the given rule, replacing a refused one in
 * place with its default and returning one log line for each. Only the passed configuration
 * changes.
 */
#include "settings/cloud_addresses.hpp"

#include "common/text/outside_text.hpp"
#include "platform/http_url.hpp"

namespace qlws {

namespace {

bool is_loopback(const HttpUrl& url) {
  return url.host == "127.0.0.1" || url.host == "localhost" || url.host == "[::1]";
}

// The line for the log; the address as written, fit to show.
std::string refusal_line(std::string_view member, std::string_view address, std::string_view why) {
  return "配置文件中的 " + std::string(member) + "（“" + shown_outside_text(address) +
         "”）不是 https 地址，已改用默认地址：" + std::string(why);
}

}  // namespace

bool cloud_address_allowed(std::string_view address, CloudAddressRule rule) {
  const auto url = parse_http_url(address);
  if (!url) return false;
  return url->secure || (rule == CloudAddressRule::also_loopback_http && is_loopback(*url));
}

std::vector<std::string> refuse_insecure_cloud_addresses(AppConfig& config, CloudAddressRule rule) {
  std::vector<std::string> lines;
  if (!cloud_address_allowed(config.api_base, rule)) {
    // Built before the assignment below, so that it quotes the refused address.
    lines.push_back(refusal_line("api_base", config.api_base, "云端的密码和令牌只经加密连接发送"));
    config.api_base = default_api_base();
  }
  if (!cloud_address_allowed(config.cloud_base, rule)) {
    lines.push_back(refusal_line("cloud_base", config.cloud_base, "云端列表的公开地址只用 https"));
    config.cloud_base = default_cloud_base();
  }
  return lines;
}

}  // namespace qlws
