// What the byte decoders (gb18030, UTF-16, byte-order-mark sniffing) share: the
// choice between the WHATWG "replacement" and "fatal" error modes, and the
// UTF-8 output that applies it.
#pragma once

#include <optional>
#include <string>

#include "common/text/utf8.hpp"

namespace qlws {

enum class OnMalformed {
  kReplace,  // each malformed sequence becomes U+FFFD and decoding goes on
  kFail,     // the first malformed sequence fails the whole decode
};

// The text a decoder produces. In fail mode the first error() ends it.
class DecodedText {
 public:
  explicit DecodedText(OnMalformed mode) : mode_(mode) {}

  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  void add(char32_t cp) { append_utf8(text_, cp); }

  // Records a malformed sequence; returns false when decoding must stop.
  bool error() {
    if (mode_ == OnMalformed::kFail) {
      failed_ = true;
      return false;
    }
    add(kReplacementChar);
    return true;
  }

  // The text, or nothing when a fail-mode decode met an error.
  std::optional<std::string> finish() && {
    if (failed_) return std::nullopt;
    return std::move(text_);
  }

 private:
  OnMalformed mode_;
  bool failed_ = false;
  std::string text_;
};

}  // namespace qlws
