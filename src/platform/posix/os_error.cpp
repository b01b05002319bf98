/*
 * Turns errno values into text that keeps the number, such as "No such file or directory (os error
 * 2)".
 */
#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace qlws {

std::string os_error_text(int native_code) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(native_code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(native_code) + ")";
}

int native_error_code(const std::error_code& ec) { return ec.value(); }

std::string os_error_text(const std::error_code& ec) {
  // On POSIX both categories hold errno values; another category's numbers mean something else, so
  // its own message is used.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return os_error_text(ec.value());
  }
  return ec.message();
}

int last_native_error() { return errno; }

bool is_address_in_use(int native_code) { return native_code == EADDRINUSE; }

}  // namespace qlws
