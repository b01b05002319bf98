#include "common/text/gb18030.hpp"

#include <algorithm>
#include <cstdint>

#include "common/text/gb18030_index.hpp"

namespace qlws {
namespace {

constexpr char32_t kMalformed = 0xFFFFFFFF;

bool in_range(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

char32_t two_byte_code_point(unsigned char lead, unsigned char trail) {
  // Trail bytes 40-7E and 80-FE: 190 pointers per lead byte.
  if (!in_range(trail, 0x40, 0x7E) && !in_range(trail, 0x80, 0xFE)) return kMalformed;
  const std::uint32_t offset = trail < 0x7F ? 0x40 : 0x41;
  const std::uint32_t pointer = (lead - 0x81u) * 190u + (trail - offset);
  const auto index = gb18030_two_byte_index();
  if (pointer >= index.size() || index[pointer] == 0) return kMalformed;
  return index[pointer];
}

char32_t four_byte_code_point(std::uint32_t pointer) {
  // Four-byte pointers exist for the BMP and for U+10000-U+10FFFF only.
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return kMalformed;
  // The one pointer whose code point is not on its range's line: the range
  // would give U+1E3F, which has a two-byte code (A8BC) in this index.
  if (pointer == 7457) return 0xE7C7;
  const auto ranges = gb18030_ranges_index();
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), pointer,
                                      [](std::uint32_t p, const Gb18030Range& r) { return p < r.pointer; });
  const Gb18030Range& range = *(after - 1);  // the first range starts at pointer 0
  return range.code_point + (pointer - range.pointer);
}

// One decoding step from a byte: the code point (or kMalformed) and how many
// bytes it used up. After a malformed sequence only the bytes that cannot start
// anything are used up; the others (an ASCII trail byte, or the second to
// fourth bytes of a broken four-byte sequence) are decoded again on their own.
struct Step {
  char32_t cp;
  std::size_t used;
};

Step four_byte_step(std::string_view rest) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  // A sequence cut off by the end of the bytes is one error, however long.
  if (rest.size() < 3) return {kMalformed, rest.size()};
  if (!in_range(at(2), 0x81, 0xFE)) return {kMalformed, 1};
  if (rest.size() < 4) return {kMalformed, rest.size()};
  if (!in_range(at(3), 0x30, 0x39)) return {kMalformed, 1};
  const std::uint32_t pointer =
      (((at(0) - 0x81u) * 10u + (at(1) - 0x30u)) * 126u + (at(2) - 0x81u)) * 10u + (at(3) - 0x30u);
  return {four_byte_code_point(pointer), 4};
}

Step next_step(std::string_view rest) {
  const auto b1 = static_cast<unsigned char>(rest[0]);
  if (b1 < 0x80) return {b1, 1};
  if (b1 == 0x80) return {0x20AC, 1};
  if (b1 == 0xFF || rest.size() < 2) return {kMalformed, 1};
  const auto b2 = static_cast<unsigned char>(rest[1]);
  if (in_range(b2, 0x30, 0x39)) return four_byte_step(rest);
  const char32_t cp = two_byte_code_point(b1, b2);
  if (cp != kMalformed) return {cp, 2};
  return {kMalformed, std::size_t{b2 < 0x80 ? 1u : 2u}};
}

}  // namespace

std::optional<std::string> decode_gb18030(std::string_view bytes, OnMalformed mode) {
  DecodedText out(mode);
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Step step = next_step(bytes.substr(i));
    i += step.used;
    if (step.cp != kMalformed) {
      out.add(step.cp);
    } else if (!out.error()) {
      break;
    }
  }
  return std::move(out).finish();
}

}  // namespace qlws
