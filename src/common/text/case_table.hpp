// The Unicode data behind unicode_lower(), generated at build time from
// Debian's unicode-data by tools/gen_case_table.py. Every table is sorted by
// code point so that it can be searched by halves.
#pragma once

#include <cstdint>
#include <span>

namespace qlws::case_table {

// A code point whose full lower-case form is not itself: `length` code points
// in `to` (more than one for U+0130).
struct LowerMapping {
  char32_t code;
  std::uint8_t length;
  char32_t to[3];
};

struct CodeRange {
  char32_t first;
  char32_t last;
};

std::span<const LowerMapping> lower_mappings();
std::span<const CodeRange> cased_ranges();
std::span<const CodeRange> case_ignorable_ranges();

}  // namespace qlws::case_table
