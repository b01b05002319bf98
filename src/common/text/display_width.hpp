// How many terminal columns a text takes, for aligning columns of text that
// mixes Chinese and Latin: East Asian wide characters take two, the rest one.
#pragma once

#include <cstddef>
#include <string_view>

namespace qlws {

// Columns `text` (UTF-8) takes on a terminal; an invalid sequence counts as
// one U+FFFD.
std::size_t display_width(std::string_view text);

}  // namespace qlws
