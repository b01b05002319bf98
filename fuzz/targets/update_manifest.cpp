// The update manifest as the update check reads it, and the version rule on
// whatever version text it carries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "main/update/update_info.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto info = qlws::parse_update_info(text)) {
    (void)qlws::is_newer_version(info->version, "1.9.0");
    (void)qlws::display_version(info->version);
  }
  (void)qlws::parse_version(text);
  (void)qlws::display_version(text);
  return 0;
}
