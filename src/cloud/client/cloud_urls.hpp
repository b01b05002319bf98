// The addresses of the cloud service: where each action is sent, and the
// public address of a cloud list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qlws {

// `api_base` without its trailing slashes, then "?action={action}" (or
// "&action=" when the base already has a query). list_mine gets
// "&limit=100", list_get "&id={id}"; `id` is ignored for every other action.
std::string action_url(std::string_view api_base, std::string_view action, std::uint64_t id = 0);

// "{cloud_base without trailing slashes}/{access_suffix}.txt"
std::string cloud_list_url(std::string_view cloud_base, std::string_view access_suffix);

}  // namespace qlws
