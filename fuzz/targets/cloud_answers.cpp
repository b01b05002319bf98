// Answers of the cloud service: the envelope, and each kind of data record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cloud/client/api_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)qlws::parse_envelope(text);
  if (auto value = qlws::parse_json_value(text)) {
    (void)qlws::read_login_data(*value);
    (void)qlws::read_upsert_data(*value);
    (void)qlws::read_mine_item(*value);
  }
  return 0;
}
