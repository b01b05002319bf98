// The gb18030 decoder of the WHATWG Encoding Standard. It is also the decoder
// behind the label "gbk", so it is what "GBK" means wherever this program reads
// list files that are not UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/text/decoded_text.hpp"

namespace qlws {

// Decodes `bytes` to UTF-8. Single bytes 00-7F are ASCII and 80 is U+20AC; a
// lead byte 81-FE starts a two-byte sequence (index gb18030) or, with a digit
// as second byte, a four-byte one (index gb18030-ranges). In fail mode the
// result is empty at the first malformed sequence.
std::optional<std::string> decode_gb18030(std::string_view bytes, OnMalformed mode);

}  // namespace qlws
