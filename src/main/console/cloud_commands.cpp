// The console's forms of the cloud session's commands (login, logout, sync):
// each says first what the session's state makes of it. The password is
// asked for after the command, never taken from it. The commands on cloud
// lists take the common form (table_commands.cpp).
#include <optional>

#include "main/console/commands.hpp"

namespace qlws {

namespace {

Outcome login(ConsoleContext& c, const CommandLine& command) {
  if (command.args.size() > 1) {
    // Most likely a password: it must not stay in the terminal's history.
    return refuse(c, usage_line(CommandId::Login) + "（密码在提示后输入，不要写在命令行上）");
  }
  if (c.app.logged_in()) {
    const std::string& user = c.app.cloud_username();
    c.ui.print("已登录云端" + (user.empty() ? std::string() : "（" + user + "）") +
               "。同步列表用 sync，退出登录用 logout。");
    return Outcome::done();
  }
  if (!command.args.empty()) c.ui.give_text_answer(command.args.front());
  return c.app.run_command(CommandId::Login, {});
}

Outcome logout(ConsoleContext& c, const CommandLine&) {
  if (!c.app.logged_in()) {
    c.ui.print("当前未登录云端。");
    return Outcome::done();
  }
  return c.app.run_command(CommandId::Logout, {});
}

Outcome sync(ConsoleContext& c, const CommandLine&) {
  if (!c.app.logged_in()) return refuse(c, "同步列表需要先登录云端（login）。");
  return c.app.run_command(CommandId::Sync, {});
}

}  // namespace

std::vector<OwnForm> cloud_forms() {
  return {{CommandId::Login, login}, {CommandId::Logout, logout}, {CommandId::Sync, sync}};
}

}  // namespace qlws
