// The Windows program edits list files in Notepad from its window; its
// console has no terminal editor to hand the console over to.
#include "platform/editor.hpp"

namespace qlws {

Status run_terminal_editor(const std::filesystem::path&) {
  return fail("此版本不能在终端中打开编辑器");
}

}  // namespace qlws
