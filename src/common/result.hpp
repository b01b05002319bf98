// Errors are values: an operation returns its result or one line of text that
// the caller shows, logs or drops. Nothing is thrown across modules.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace qlws {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace qlws
