// config.json and the two legacy files as the settings store parses them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/config_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)qlws::parse_config_document(text);
  (void)qlws::parse_legacy_cloud_map(text);
  (void)qlws::parse_legacy_remote_cache(text);
  return 0;
}
