// Unicode White_Space, the one definition of "trim" used everywhere: ASCII
// space, tab, LF, VT, FF, CR, U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000.
#pragma once

#include <string>
#include <string_view>

namespace qlws {

bool is_white_space(char32_t cp);

// `text` without white space at either end. Bytes that are not valid UTF-8
// count as non-space.
std::string_view trim_white_space(std::string_view text);

inline std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

}  // namespace qlws
