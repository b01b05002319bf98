// Console commands for the cloud: the session (login, logout, sync) and the
// commands on cloud lists, which name their row by the text the list view
// shows. The password is asked for after the command, never taken from it.
#include <optional>

#include "main/console/commands.hpp"

namespace qlws {

namespace {

std::string slashed(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// The row a name picks, as a copy: a local file by its rel_name (a backslash
// read as a slash) or a cloud-only list by its name. The two never share a
// name: a cloud list named like a local file has no row of its own. The rows
// are rebuilt first, since the console shows no view the operator looked at.
std::optional<ListRow> row_named(ConsoleContext& c, std::string_view name) {
  c.app.refresh_list_view();
  const std::string wanted = slashed(name);
  for (const ListRow& row : c.app.state().list_rows) {
    if (const auto* local = std::get_if<LocalListRow>(&row)) {
      if (local->rel_name == wanted) return row;
    } else if (std::get<CloudOnlyRow>(row).item.name == name) {
      return row;
    }
  }
  return std::nullopt;
}

std::optional<RemoteListItem> cloud_row(ConsoleContext& c, std::string_view name) {
  auto row = row_named(c, name);
  if (!row || !std::holds_alternative<CloudOnlyRow>(*row)) return std::nullopt;
  return std::get<CloudOnlyRow>(std::move(*row)).item;
}

void no_cloud_row(ConsoleContext& c, const std::string& name) {
  c.ui.print_failure(c.app.logged_in() ? "没有名为“" + name + "”的云端列表（lists 可查看）。"
                                       : std::string("请先登录云端（login）。"));
}

// The one argument of a command, or nothing after printing its usage.
std::optional<std::string> one_argument(ConsoleContext& c, const CommandLine& command,
                                        std::string_view usage) {
  if (command.args.size() == 1) return command.args.front();
  c.ui.print_failure("用法：" + std::string(usage));
  return std::nullopt;
}

void login(ConsoleContext& c, const CommandLine& command) {
  if (command.args.size() > 1) {
    // Most likely a password: it must not stay in the terminal's history.
    c.ui.print_failure("用法：login [用户名]（密码在提示后输入，不要写在命令行上）");
    return;
  }
  if (c.app.logged_in()) {
    const std::string& user = c.app.state().config.cloud_username;
    c.ui.print("已登录云端" + (user.empty() ? std::string() : "（" + user + "）") +
               "。同步列表用 sync，退出登录用 logout。");
    return;
  }
  if (!command.args.empty()) c.ui.give_text_answer(command.args.front());
  c.app.on_login_button();
}

void logout(ConsoleContext& c, const CommandLine&) {
  if (!c.app.logged_in()) {
    c.ui.print("当前未登录云端。");
    return;
  }
  c.app.logout();
}

void sync(ConsoleContext& c, const CommandLine&) {
  if (!c.app.logged_in()) {
    c.ui.print_failure("同步列表需要先登录云端（login）。");
    return;
  }
  c.app.start_sync_all();
}

void download(ConsoleContext& c, const CommandLine& command) {
  auto name = one_argument(c, command, "download <云端列表名>");
  if (!name) return;
  if (auto item = cloud_row(c, *name)) {
    c.app.download_cloud_list(std::move(*item));
  } else {
    no_cloud_row(c, *name);
  }
}

void delete_cloud(ConsoleContext& c, const CommandLine& command) {
  auto name = one_argument(c, command, "delete-cloud <云端列表名> [--yes]");
  if (!name) return;
  if (auto item = cloud_row(c, *name)) {
    c.app.delete_cloud_list(std::move(*item));
  } else {
    no_cloud_row(c, *name);
  }
}

void cloud_address(ConsoleContext& c, const CommandLine& command) {
  auto name = one_argument(c, command, "cloud-address <文件或云端列表名>");
  if (!name) return;
  auto row = row_named(c, *name);
  if (!row) {
    c.ui.print_failure("没有名为“" + *name + "”的列表文件或云端列表。");
  } else if (auto* local = std::get_if<LocalListRow>(&*row)) {
    c.app.copy_cloud_address(std::move(local->rel_name));
  } else {
    c.app.copy_cloud_address(std::get<CloudOnlyRow>(std::move(*row)).item);
  }
}

}  // namespace

std::vector<ConsoleCommand> cloud_commands() {
  return {
      {"login", "login [用户名]", "登录云端（随后输入密码）", login},
      {"logout", "logout", "退出云端登录", logout},
      {"sync", "sync", "把本地列表同步到云端", sync},
      {"download", "download <云端列表名>", "把云端列表下载到列表目录", download},
      {"delete-cloud", "delete-cloud <云端列表名>", "删除云端列表（加 --yes 不再询问）", delete_cloud},
      {"cloud-address", "cloud-address <文件或云端列表名>", "显示列表的云端地址", cloud_address},
  };
}

}  // namespace qlws
