// Whether anything is at a name: a file, a directory, a link (a dangling one
// included). "Nothing there" is only ever the system's own "not found"; when
// the system cannot tell (access denied, an I/O error, a name too long) the
// answer is that error, and each caller decides which way is safe.
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace qlws {

[[nodiscard]] Result<bool> exists_at(const std::filesystem::path& path);

}  // namespace qlws
