// Renaming a file without ever replacing another: the system checks the
// target and renames in one step, so a file that appears at the target
// between a caller's own check and the rename is left alone.
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace qlws {

enum class RenameOutcome { Renamed, TargetExists };

// Renames `from` to `to` unless something exists at `to`. The error is the
// system's text.
[[nodiscard]] Result<RenameOutcome> rename_without_replacing(const std::filesystem::path& from,
                                                             const std::filesystem::path& to);

}  // namespace qlws
