// UTF-16 decoding of raw bytes (files), as the WHATWG UTF-16LE/BE decoders do
// it. Text already held as char16_t units goes through utf16_to_utf8 instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/text/decoded_text.hpp"

namespace qlws {

enum class ByteOrder { kLittleEndian, kBigEndian };

// What a final odd byte is: malformed (the standard's decoders), or nothing at
// all (the catalogue's own reading of list files drops it).
enum class OddFinalByte { kMalformed, kIgnored };

// Decodes `bytes` as UTF-16 to UTF-8. An unpaired surrogate is malformed; a
// lead surrogate followed by a unit that is not a trail surrogate is one error
// and that unit is decoded on its own. At the end, a pending lead surrogate and
// a malformed odd byte together are a single error.
std::optional<std::string> decode_utf16(std::string_view bytes, ByteOrder order, OnMalformed mode,
                                        OddFinalByte odd_byte = OddFinalByte::kMalformed);

}  // namespace qlws
