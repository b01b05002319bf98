/*
 * Copies text one scalar at a time into a bounded string, decoding each, swapping it if it would
 * break the line or act as a control, and encoding it again.
 */
#include "common/text/outside_text.hpp"

#include <algorithm>

#include "common/text/utf8.hpp"

namespace qlws {

namespace {

bool breaks_line(char32_t cp) {
  return cp == U'\n' || cp == U'\r' || cp == U'\t' || cp == 0x0B || cp == 0x0C || cp == 0x85 ||
         cp == 0x2028 || cp == 0x2029;
}

bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string shown_outside_text(std::string_view text, std::size_t max_scalars) {
  std::string out;
  out.reserve(std::min(text.size(), max_scalars * 4) + 3);
  std::size_t pos = 0;
  std::size_t kept = 0;
  while (pos < text.size()) {
    // Tested only while input remains, so text of exactly max_scalars scalars gets no ellipsis.
    if (kept == max_scalars) {
      out += "…";
      break;
    }
    char32_t cp = 0;
    next_code_point(text, pos, cp);  // an invalid sequence gives U+FFFD
    // Must precede is_control(), which also matches LF, TAB and U+0085 and would make them U+FFFD.
    if (breaks_line(cp)) {
      cp = U' ';
    } else if (is_control(cp)) {
      cp = kReplacementChar;
    }
    append_utf8(out, cp);
    ++kept;
  }
  return out;
}

}  // namespace qlws
