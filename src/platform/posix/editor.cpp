#include "platform/editor.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/text/whitespace.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

// The shell's status for a command it could not find or run.
constexpr int kNotRunnable = 127;

std::string editor_command() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(name);
    if (value && !trim_white_space(value).empty()) return value;
  }
  return {};
}

}  // namespace

Status run_terminal_editor(const std::filesystem::path& file) {
  const std::string editor = editor_command();
  if (editor.empty()) return fail("未设置环境变量 VISUAL 或 EDITOR");
  // As git does: the variable is shell text, the path is "$1".
  const std::string script = editor + " \"$@\"";
  const pid_t child = fork();
  if (child < 0) return fail(os_error_text(errno));
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);  // ignored by this program, not by the editor
    execl("/bin/sh", "sh", "-c", script.c_str(), editor.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(kNotRunnable);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return fail(os_error_text(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotRunnable) return fail("无法启动编辑器：" + editor);
  return {};
}

}  // namespace qlws
