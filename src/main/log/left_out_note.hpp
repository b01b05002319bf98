// The line that stands for log lines left out under heavy traffic, in the
// window's panel and in the traffic waiting for the UI thread alike.
#pragma once

#include <cstdint>
#include <string>

namespace qlws {

inline std::string left_out_note(std::uint64_t lines) {
  return "……日志过多，此处略去 " + std::to_string(lines) + " 行……";
}

}  // namespace qlws
