// The cloud service's rules for the text of a list: size, binary content and
// links. The same limit is applied to raw files before they are decoded.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// 10 × 1024 bytes, called "10KB" in the messages.
inline constexpr std::size_t kListByteLimit = 10240;

// Refuses empty text, text over the limit, U+0000, and anything that looks
// like a link: "www." or a scheme word followed by ":" (ASCII case ignored).
[[nodiscard]] Status validate_list_text(std::string_view text);

}  // namespace qlws
