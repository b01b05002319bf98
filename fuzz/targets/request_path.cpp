// The request target as the list service reads it: percent-decoding, the
// name rule per component, and the relative path (or refusal) it leads to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "main/http/request_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)qlws::percent_decode(text);
  (void)qlws::classify_name_component(text);
  if (auto path = qlws::relative_request_path(text)) {
    // An accepted path stays below the root: no "..", no empty or "."
    // component, no backslash, no drive.
    std::string_view rest = *path;
    while (!rest.empty()) {
      const std::size_t slash = rest.find('/');
      const std::string_view component = rest.substr(0, slash);
      if (component.empty() || component == "." || component == ".." ||
          component.find_first_of("\\:") != std::string_view::npos) {
        __builtin_trap();
      }
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
  }
  return 0;
}
