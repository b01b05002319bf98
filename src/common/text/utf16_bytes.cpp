/*
 * Joins byte pairs into 16-bit units and holds back a lead surrogate until the next unit shows
 * whether it completes a pair; unpaired surrogates are reported to DecodedText, which replaces
 * them or ends the decode.
 */
#include "common/text/utf16_bytes.hpp"

namespace qlws {
namespace {

bool is_lead(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_trail(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> decode_utf16(std::string_view bytes, ByteOrder order, OnMalformed mode,
                                        OddFinalByte odd_byte) {
  DecodedText out(mode);
  out.reserve(bytes.size() * 3 / 2);
  const auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  char32_t lead = 0;  // a lead surrogate waiting for its trail, or 0
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = order == ByteOrder::kLittleEndian ? at(i) | (at(i + 1) << 8) : (at(i) << 8) | at(i + 1);
    if (lead != 0) {
      const char32_t pending = lead;
      lead = 0;
      if (is_trail(unit)) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        out.add(0x10000 + ((pending - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      // Only the lead was malformed; the current unit is still judged below, so D800 0041 gives
      // U+FFFD, then "A".
      if (!out.error()) return std::move(out).finish();
    }
    if (is_lead(unit)) {
      lead = unit;
    } else if (is_trail(unit)) {
      if (!out.error()) return std::move(out).finish();
    } else {
      out.add(unit);
    }
  }
  const bool odd_error = bytes.size() % 2 != 0 && odd_byte == OddFinalByte::kMalformed;
  // A pending lead and an odd byte together make one error, not two.
  if (lead != 0 || odd_error) out.error();
  return std::move(out).finish();
}

}  // namespace qlws
