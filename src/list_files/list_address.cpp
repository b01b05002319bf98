/*
 * Builds the address from host and port as given and escapes only the path, one byte at a time, so
 * a UTF-8 character outside ASCII becomes several escapes.
 */
#include "list_files/list_address.hpp"

namespace qlws {

namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

std::string percent_encode_path(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // The bytes C3 A9 become %C3%A9; without the unsigned cast they could be negative and index
    // outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::string local_list_address(std::string_view host, std::uint16_t port, std::string_view rel_name) {
  return "http://" + std::string(host) + ":" + std::to_string(port) + "/" + percent_encode_path(rel_name);
}

}  // namespace qlws
