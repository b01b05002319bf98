// Full Unicode lower-casing, used to order list files by category and name
// the same way whatever the language of their names.
#pragma once

#include <string>
#include <string_view>

namespace qlws {

// The full lower-case mapping of `text`: the unconditional mappings of the
// Unicode character database (U+0130 becomes "i" plus U+0307) and the one
// context rule that is not language-specific, Final_Sigma (capital sigma at
// the end of a word becomes U+03C2). Bytes that are not valid UTF-8 are copied
// unchanged.
std::string unicode_lower(std::string_view text);

}  // namespace qlws
