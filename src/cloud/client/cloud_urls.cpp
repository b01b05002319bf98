// Building the service's addresses from the two base settings.
#include "cloud/client/cloud_urls.hpp"

namespace qlws {

namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string action_url(std::string_view api_base, std::string_view action, std::uint64_t id) {
  const std::string_view base = without_trailing_slashes(api_base);
  std::string url(base);
  // A query already in the base is kept: h/api/ with list_login gives h/api?action=list_login,
  // while h/api?k=1 gives h/api?k=1&action=list_login.
  url += base.find('?') == std::string_view::npos ? "?action=" : "&action=";
  // Appended without percent-encoding, so the action must already be fit for a query.
  url += action;
  if (action == "list_mine") url += "&limit=100";
  if (action == "list_get") url += "&id=" + std::to_string(id);
  return url;
}

std::string cloud_list_url(std::string_view cloud_base, std::string_view access_suffix) {
  std::string url(without_trailing_slashes(cloud_base));
  // The base has lost its own slashes by now, so one is added however many it ended with.
  url += '/';
  url += access_suffix;
  url += ".txt";
  return url;
}

}  // namespace qlws
