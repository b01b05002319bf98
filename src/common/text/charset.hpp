// Decoding a file's bytes in one of the encodings list files come in, and the
// WHATWG "decode" algorithm that lets a byte-order mark choose the encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/text/decoded_text.hpp"

namespace qlws {

enum class Encoding {
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kGbk,  // the WHATWG gb18030 decoder
};

// `bytes` decoded as `encoding` (no byte-order mark handling); a final odd byte
// of UTF-16 is malformed.
std::optional<std::string> decode_as(std::string_view bytes, Encoding encoding, OnMalformed mode);

// EF BB BF (at least three bytes) selects UTF-8, FF FE UTF-16LE and FE FF
// UTF-16BE (at least two bytes); the mark is dropped and the rest decoded.
// Without a mark the whole of `bytes` is decoded as `fallback`.
std::optional<std::string> decode_with_bom_sniffing(std::string_view bytes, Encoding fallback, OnMalformed mode);

}  // namespace qlws
