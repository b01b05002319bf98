// Console commands for the list files: the items of the window's list-file
// menu and the drop of files on it. A file is named by its relative name as
// the "lists" table shows it (sub/a.txt for a file in a sub-directory).
#include <algorithm>

#include "common/paths.hpp"
#include "list_files/list_names.hpp"
#include "settings/app_config.hpp"
#include "main/console/commands.hpp"
#include "platform/input_file.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

constexpr std::string_view kEditorOption = "--editor";

// The rel_name of the local row the operator named, from a fresh list view;
// nothing (and a line saying so) when there is none.
std::optional<std::string> local_row(ConsoleContext& c, const std::string& typed) {
  c.app.refresh_list_view();
  const std::string wanted = normalise_visit_key(typed);  // a\b names a/b as well
  for (const ListRow& row : c.app.state().list_rows) {
    const auto* local = std::get_if<LocalListRow>(&row);
    if (local && normalise_visit_key(local->rel_name) == wanted) return local->rel_name;
  }
  c.ui.print_failure("没有名为“" + typed + "”的本地列表文件（输入 lists 查看）");
  return std::nullopt;
}

// Why a path typed after "import" cannot be imported, or nothing when it can
// (a file, links followed, that opens for reading).
std::optional<std::string> why_not_importable(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return "不存在";
  if (ec) return os_error_text(ec);
  if (std::filesystem::is_directory(status)) return "是目录，只导入文件";
  if (!std::filesystem::is_regular_file(status)) return "不是普通文件";
  if (auto opened = InputFile::open(path); !opened) return "无法读取：" + opened.error();
  return std::nullopt;
}

bool check_args(ConsoleContext& c, const CommandLine& command, std::size_t count, std::string_view usage) {
  if (command.args.size() == count) return true;
  c.ui.print_failure("用法：" + std::string(usage));
  return false;
}

void rename_file(ConsoleContext& c, const CommandLine& command) {
  if (!check_args(c, command, 2, "rename <文件> <新名>")) return;
  auto rel_name = local_row(c, command.args[0]);
  if (!rel_name) return;
  c.ui.give_text_answer(command.args[1]);
  c.app.rename_list_file(*rel_name);
}

void delete_file(ConsoleContext& c, const CommandLine& command) {
  if (!check_args(c, command, 1, "delete <文件> [--yes]")) return;
  // Without --yes the question is asked on the terminal, or refused without one.
  if (auto rel_name = local_row(c, command.args[0])) c.app.delete_list_file(*rel_name);
}

void duplicate_file(ConsoleContext& c, const CommandLine& command) {
  if (!check_args(c, command, 1, "duplicate <文件>")) return;
  if (auto rel_name = local_row(c, command.args[0])) c.app.duplicate_list_file(*rel_name);
}

void address_of_file(ConsoleContext& c, const CommandLine& command) {
  if (!check_args(c, command, 1, "address <文件>")) return;
  if (auto rel_name = local_row(c, command.args[0])) c.app.copy_local_address(*rel_name);
}

void import_paths(ConsoleContext& c, const CommandLine& command) {
  if (command.args.empty()) {
    c.ui.print_failure("用法：import <路径>...");
    return;
  }
  // The console has no drop target: naming the files means dropping them on
  // the list view. A drop passes over what is not a file in silence; paths
  // typed by hand are named with the reason instead.
  if (c.app.state().view_mode != ViewMode::Lists) c.app.show_lists();
  std::vector<std::filesystem::path> paths;
  for (const auto& arg : command.args) {
    std::filesystem::path path = path_from_utf8(arg);
    if (auto refused = why_not_importable(path)) {
      c.ui.print_failure("未导入 " + arg + "：" + *refused);
    } else {
      paths.push_back(std::move(path));
    }
  }
  c.app.import_dropped(paths);
}

void edit_file(ConsoleContext& c, const CommandLine& command) {
  std::vector<std::string> args = command.args;
  const auto option = std::ranges::find(args, kEditorOption);
  const bool run_editor = option != args.end();
  if (run_editor) args.erase(option);
  if (args.size() != 1) {
    c.ui.print_failure("用法：edit <文件> [--editor]");
    return;
  }
  auto rel_name = local_row(c, args[0]);
  if (!rel_name) return;
  // An editor takes the terminal over: only when someone sits at it.
  if (run_editor && !c.ui.interactive()) {
    c.ui.print_failure("没有终端，不打开编辑器");
    return;
  }
  c.app.edit_list_file(*rel_name);  // prints where the file is
  if (!run_editor) return;
  auto path = resolve_list_path(c.app.state().paths.list_dir, *rel_name);
  if (!path) return;
  if (Status ran = c.ui.run_editor(*path); !ran) c.ui.print_failure("打开编辑器失败：" + ran.error());
  c.app.refresh_list_view();  // the new size and time, as the edit line promised
}

}  // namespace

std::vector<ConsoleCommand> list_file_commands() {
  return {
      {"address", "address <文件>", "显示列表文件的本地地址", address_of_file},
      {"edit", "edit <文件> [--editor]", "显示列表文件的位置；--editor 用 $VISUAL/$EDITOR 编辑", edit_file},
      {"rename", "rename <文件> <新名>", "重命名列表文件", rename_file},
      {"duplicate", "duplicate <文件>", "在同一目录复制一份列表文件", duplicate_file},
      {"delete", "delete <文件> [--yes]", "删除列表文件（及其云端副列表）", delete_file},
      {"import", "import <路径>...", "把文件导入列表目录", import_paths},
  };
}

}  // namespace qlws
