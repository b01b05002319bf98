/*
 * Trims by decoding forwards from the front and, at the back, by finding the lead byte of the last
 * code point again and again. The result is a view into the caller's text and must not outlive it.
 */
#include "common/text/whitespace.hpp"

#include "common/text/utf8.hpp"

namespace qlws {

bool is_white_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t pos = begin;
    char32_t cp = 0;
    if (!next_code_point(text, pos, cp) || !is_white_space(cp)) break;
    begin = pos;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    std::size_t pos = start;
    char32_t cp = 0;
    // The decoded character must end exactly at end: for a space followed by a stray 80 byte, the
    // space decodes but stops one byte short, so nothing is trimmed.
    if (!next_code_point(text, pos, cp) || pos != end || !is_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace qlws
