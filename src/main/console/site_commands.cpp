// Console commands for the sites: the "新建站点" button and the items of the
// window's site menu. A site is named as the "sites" table shows it.
#include <algorithm>

#include "main/console/commands.hpp"

namespace qlws {

namespace {

bool check_args(ConsoleContext& c, const CommandLine& command, std::size_t count, std::string_view usage) {
  if (command.args.size() == count) return true;
  c.ui.print_failure("用法：" + std::string(usage));
  return false;
}

// The site the operator named, when the site view has a row of that name.
std::optional<std::string> site_row(ConsoleContext& c, const std::string& typed) {
  c.app.refresh_site_view();
  const auto& rows = c.app.state().site_rows;
  if (std::ranges::find(rows, typed) != rows.end()) return typed;
  c.ui.print_failure("没有名为“" + typed + "”的站点（输入 sites 查看）");
  return std::nullopt;
}

void new_site(ConsoleContext& c, const CommandLine& command) {
  if (!check_args(c, command, 1, "site-new <名称>")) return;
  c.ui.give_text_answer(command.args[0]);
  c.app.new_site();
}

void set_port(ConsoleContext& c, const CommandLine& command) {
  if (!check_args(c, command, 2, "site-port <站点> <端口>")) return;
  auto name = site_row(c, command.args[0]);
  if (!name) return;
  c.ui.give_text_answer(command.args[1]);
  c.app.set_site_port_command(*name);
}

// The commands that take nothing but the site.
template <void (App::*Command)(std::string)>
std::function<void(ConsoleContext&, const CommandLine&)> on_site(std::string_view usage) {
  return [usage](ConsoleContext& c, const CommandLine& command) {
    if (!check_args(c, command, 1, usage)) return;
    if (auto name = site_row(c, command.args[0])) (c.app.*Command)(*name);
  };
}

}  // namespace

std::vector<ConsoleCommand> site_commands() {
  return {
      {"site-new", "site-new <名称>", "新建站点", new_site},
      {"site-port", "site-port <站点> <端口>", "设置站点端口", set_port},
      {"site-toggle", "site-toggle <站点>", "启用或停用站点", on_site<&App::toggle_site>("site-toggle <站点>")},
      {"site-delete", "site-delete <站点> [--yes]", "删除站点（目录及配置）",
       on_site<&App::delete_site_command>("site-delete <站点> [--yes]")},
      {"site-address", "site-address <站点>", "显示站点地址", on_site<&App::copy_site_address>("site-address <站点>")},
      {"site-open", "site-open <站点>", "显示站点目录", on_site<&App::open_site_folder>("site-open <站点>")},
  };
}

}  // namespace qlws
