// The decoders of list files and downloads: GBK (gb18030), UTF-16 in both
// byte orders, and the byte-order-mark sniffing in front of them. Whatever
// they return is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text/charset.hpp"
#include "common/text/gb18030.hpp"
#include "common/text/utf16_bytes.hpp"
#include "common/text/utf8.hpp"

namespace {

void check(const std::optional<std::string>& decoded) {
  if (decoded && !qlws::is_valid_utf8(*decoded)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qlws;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const OnMalformed mode : {OnMalformed::kReplace, OnMalformed::kFail}) {
    check(decode_gb18030(bytes, mode));
    check(decode_utf16(bytes, ByteOrder::kLittleEndian, mode));
    check(decode_utf16(bytes, ByteOrder::kBigEndian, mode, OddFinalByte::kIgnored));
    check(decode_with_bom_sniffing(bytes, Encoding::kGbk, mode));
  }
  return 0;
}
