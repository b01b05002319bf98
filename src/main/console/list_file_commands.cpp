// The console's own "import" (the drop of files on the list view) and its
// form of "edit", which can open the operator's editor. A file is named by
// its relative name as the "lists" table shows it (sub/a.txt for a file in a
// sub-directory).
#include "common/paths.hpp"
#include "list_files/list_names.hpp"
#include "settings/app_config.hpp"
#include "main/console/commands.hpp"
#include "platform/input_file.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

constexpr std::string_view kEditorOption = "--editor";
constexpr std::string_view kImportUsage = "import <路径>...";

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

Outcome import_paths(ConsoleContext& c, const CommandLine& command) {
  if (command.args.empty()) return refuse(c, "用法：" + std::string(kImportUsage));
  // The console has no drop target: naming the files means dropping them on
  // the list view. A drop passes over what is not a file in silence; paths
  // typed by hand are named with the reason instead.
  if (c.app.view_mode() != ViewMode::Lists) c.app.show_lists();
  std::vector<std::filesystem::path> paths;
  std::optional<Outcome> refused;
  for (const auto& arg : command.args) {
    std::filesystem::path path = path_from_utf8(arg);
    if (auto why = why_not_importable(path)) {
      Outcome refusal = refuse(c, "未导入 " + arg + "：" + *why);
      if (!refused) refused = std::move(refusal);
    } else {
      paths.push_back(std::move(path));
    }
  }
  Outcome imported = c.app.import_dropped(paths);
  if (!refused) return imported;
  return imported.started_job() ? std::move(*refused).with_job() : std::move(*refused);
}

Outcome edit_file(ConsoleContext& c, const CommandLine& command) {
  std::vector<std::string> args = command.args;
  const bool run_editor = take_option(args, kEditorOption);
  if (args.size() != 1) return refuse(c, usage_line(CommandId::EditListFile));
  auto target = find_target(c, CommandTarget::LocalList, args[0]);
  if (!target) return refuse(c, target.error());
  // An editor takes the terminal over: only when someone sits at it.
  if (run_editor && !c.ui.interactive()) return refuse(c, "没有终端，不打开编辑器");
  const std::string rel_name = std::get<LocalListRow>(std::get<ListRow>(*target)).rel_name;
  Outcome shown = c.app.run_command(CommandId::EditListFile, *target);  // prints where the file is
  if (!run_editor || !shown.succeeded()) return shown;
  auto path = resolve_list_path(c.app.paths().list_dir, rel_name);
  if (!path) return Outcome::failed(path.error());
  Status ran = c.ui.run_editor(*path);
  c.app.refresh_list_view();  // the new size and time, as the edit line promised
  if (!ran) return refuse(c, "打开编辑器失败：" + ran.error());
  return Outcome::done();
}

}  // namespace

std::vector<ConsoleCommand> list_file_commands() {
  return {{"import", kImportUsage, "把文件导入列表目录", import_paths}};
}

std::vector<OwnForm> list_file_forms() { return {{CommandId::EditListFile, edit_file}}; }

}  // namespace qlws
