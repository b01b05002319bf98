/*
 * Resolves symbolic links, "." and ".." with realpath(), giving nothing when a part of the path
 * does not exist.
 */
#include "platform/real_path.hpp"

#include <limits.h>
#include <stdlib.h>

#include <memory>

namespace qlws {

std::optional<std::filesystem::path> real_path_of(const std::filesystem::path& path) {
  const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

}  // namespace qlws
