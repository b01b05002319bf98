// The common console form of a table command: the words after its name
// counted against its usage, the first naming what it acts on (as the
// "lists" and "sites" tables show it), the rest handed over as the answers of
// its dialogs.
#include <algorithm>

#include "main/console/commands.hpp"
#include "common/names/forward_slashes.hpp"

namespace qlws {

namespace {

// The row a list name picks, as a copy: a local file by its rel_name (a
// backslash read as a slash) or a cloud-only list by its name. The two never
// share a name: a cloud list named like a local file has no row of its own.
// The rows are rebuilt first, since the console shows no view the operator
// looked at.
std::optional<ListRow> list_row_named(ConsoleContext& c, const std::string& name) {
  c.app.refresh_list_view();
  const std::string wanted = with_forward_slashes(name);
  for (const ListRowFacts& facts : c.app.list_view().facts()) {
    if (const auto* local = std::get_if<LocalListRow>(&facts.row)) {
      if (with_forward_slashes(local->rel_name) == wanted) return facts.row;
    } else if (std::get<CloudOnlyRow>(facts.row).item.name == name) {
      return facts.row;
    }
  }
  return std::nullopt;
}

std::optional<std::string> site_named(ConsoleContext& c, const std::string& name) {
  c.app.refresh_site_view();
  if (c.app.site_view().find(name)) return name;
  return std::nullopt;
}

}  // namespace

Result<MenuTarget> find_target(ConsoleContext& c, CommandTarget kind, const std::string& word) {
  switch (kind) {
    case CommandTarget::None: return MenuTarget{};
    case CommandTarget::Site:
      if (auto site = site_named(c, word)) return MenuTarget{std::move(*site)};
      return fail("没有名为“" + word + "”的站点（输入 sites 查看）");
    case CommandTarget::LocalList:
    case CommandTarget::CloudList:
    case CommandTarget::AnyList: break;
  }
  auto row = list_row_named(c, word);
  if (row && fits(kind, MenuTarget{*row})) return MenuTarget{std::move(*row)};
  if (kind == CommandTarget::LocalList) return fail("没有名为“" + word + "”的本地列表文件（输入 lists 查看）");
  if (kind == CommandTarget::AnyList) return fail("没有名为“" + word + "”的列表文件或云端列表。");
  return fail(c.app.logged_in() ? "没有名为“" + word + "”的云端列表（lists 可查看）。"
                                : std::string("请先登录云端（login）。"));
}

std::string usage_line(CommandId id) {
  const auto commands = command_table();
  const auto command = std::ranges::find(commands, id, &CommandSpec::id);
  if (command == commands.end() || !command->console) return {};
  return "用法：" + std::string(command->console->usage);
}

Outcome run_table_command(ConsoleContext& c, const CommandSpec& command, const CommandLine& line) {
  const ConsoleForm& form = *command.console;
  const std::size_t targets = command.target == CommandTarget::None ? 0 : 1;
  if (line.args.size() != targets + form.answers) return refuse(c, usage_line(command.id));
  MenuTarget target;
  if (targets == 1) {
    auto found = find_target(c, command.target, line.args.front());
    if (!found) return refuse(c, found.error());
    target = std::move(*found);
  }
  for (std::size_t i = targets; i < line.args.size(); ++i) c.ui.give_text_answer(line.args[i]);
  return c.app.run_command(command.id, target);
}

}  // namespace qlws
