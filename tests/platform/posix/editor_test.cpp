// The operator's editor run from the terminal: which variable names it, and
// that the file's path reaches it as one argument, never as shell text.
#include "platform/editor.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/paths.hpp"
#include "support/posix/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

using test::ScopedEnvironment;

TEST(TerminalEditor, ThePathIsOneArgumentNotShellText) {
  TempDir dir;
  const auto file = dir / "a b $(touch injected) ;x'\".txt";
  write_file(file, "A");
  ScopedEnvironment visual("VISUAL", nullptr);
  ScopedEnvironment editor("EDITOR", "printf '%s' edited >>");  // options in the variable are the operator's
  ASSERT_TRUE(run_terminal_editor(file));
  EXPECT_EQ(read_file(file), "Aedited");
  EXPECT_FALSE(std::filesystem::exists("injected"));
}

TEST(TerminalEditor, VisualComesBeforeEditor) {
  TempDir dir;
  const auto file = dir / "a.txt";
  write_file(file, "A");
  ScopedEnvironment visual("VISUAL", "printf V >>");
  ScopedEnvironment editor("EDITOR", "printf E >>");
  ASSERT_TRUE(run_terminal_editor(file));
  EXPECT_EQ(read_file(file), "AV");
}

TEST(TerminalEditor, Failures) {
  TempDir dir;
  ScopedEnvironment visual("VISUAL", " ");
  {
    ScopedEnvironment editor("EDITOR", nullptr);
    auto ran = run_terminal_editor(dir / "a.txt");
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), "未设置环境变量 VISUAL 或 EDITOR");
  }
  ScopedEnvironment editor("EDITOR", "qlws-no-such-editor");
  auto ran = run_terminal_editor(dir / "a.txt");
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "无法启动编辑器：qlws-no-such-editor");
}

}  // namespace
}  // namespace qlws
