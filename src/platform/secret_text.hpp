// Base64 (RFC 4648, with padding) for the text form of protected secrets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qlws {

std::string base64_encode(std::string_view bytes);

// Nothing when `text` is not canonical padded base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qlws
