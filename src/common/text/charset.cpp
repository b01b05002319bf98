/*
 * Sends bytes to the decoder for their encoding and, on request, first lets a leading byte-order
 * mark overrule the caller's choice.
 */
#include "common/text/charset.hpp"

#include "common/text/gb18030.hpp"
#include "common/text/utf16_bytes.hpp"
#include "common/text/utf8.hpp"

namespace qlws {

std::optional<std::string> decode_as(std::string_view bytes, Encoding encoding, OnMalformed mode) {
  switch (encoding) {
    case Encoding::kUtf8:
      // utf8_lossy() replaces bad bytes instead of reporting them, so fail mode has to validate
      // beforehand.
      if (mode == OnMalformed::kFail && !is_valid_utf8(bytes)) return std::nullopt;
      return utf8_lossy(bytes);
    case Encoding::kUtf16Le:
      return decode_utf16(bytes, ByteOrder::kLittleEndian, mode);
    case Encoding::kUtf16Be:
      return decode_utf16(bytes, ByteOrder::kBigEndian, mode);
    case Encoding::kGbk:
      return decode_gb18030(bytes, mode);
  }
  return std::nullopt;
}

std::optional<std::string> decode_with_bom_sniffing(std::string_view bytes, Encoding fallback, OnMalformed mode) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return decode_as(bytes.substr(3), Encoding::kUtf8, mode);
  // Only the mark itself is cut off: FF FE 41 00 leaves 41 00, which as UTF-16LE is "A".
  if (bytes.starts_with("\xFF\xFE")) return decode_as(bytes.substr(2), Encoding::kUtf16Le, mode);
  if (bytes.starts_with("\xFE\xFF")) return decode_as(bytes.substr(2), Encoding::kUtf16Be, mode);
  return decode_as(bytes, fallback, mode);
}

}  // namespace qlws
