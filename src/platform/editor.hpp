// Running the operator's own editor on a file from the terminal, in the
// foreground, for the headless edition's "edit --editor".
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace qlws {

// Runs $VISUAL, else $EDITOR, on `file` and waits until it ends. The
// variable is the operator's command line, read by the shell as written
// (it may carry options); the file's path reaches the editor as one argument
// and is never read as shell text. Errors: no editor set, none could be
// started, or no such facility on this platform.
[[nodiscard]] Status run_terminal_editor(const std::filesystem::path& file);

}  // namespace qlws
