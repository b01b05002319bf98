#include "main/console/commands.hpp"

#include <algorithm>

#include "main/app/dialogs.hpp"
#include "main/console/table_text.hpp"

namespace qlws {

CommandLine parse_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  CommandLine command;
  for (auto& w : words) {
    if (w == "--yes" || w == "-y") command.yes = true;
    else if (command.name.empty()) command.name = std::move(w);
    else command.args.push_back(std::move(w));
  }
  return command;
}

ConsoleCommands::ConsoleCommands(App& app, ConsoleUi& ui) : context_{app, ui} {
  for (auto group : {service_commands, list_file_commands, site_commands, cloud_commands}) {
    auto commands = group();
    commands_.insert(commands_.end(), commands.begin(), commands.end());
  }
}

CommandOutcome ConsoleCommands::run(std::string_view line) { return run(parse_command_line(line)); }

CommandOutcome ConsoleCommands::run(const CommandLine& command) {
  ConsoleUi& ui = context_.ui;
  ui.begin_command();
  if (command.name.empty()) return CommandOutcome::Done;
  if (command.name == "quit" || command.name == "exit") {
    ui.print("正在停止所有服务并退出…");
    ui.flush();
    return CommandOutcome::Quit;
  }
  const auto entry = std::ranges::find(commands_, command.name, &ConsoleCommand::name);
  if (command.name == "help") {
    help();
  } else if (entry != commands_.end()) {
    ui.clear_answers();
    if (command.yes) ui.give_button(kYesId);
    entry->run(context_, command);
    ui.clear_answers();
  } else {
    ui.print_failure("未知命令：" + command.name + "（输入 help 查看可用命令）");
  }
  ui.flush();
  return ui.command_failed() ? CommandOutcome::Failed : CommandOutcome::Done;
}

void ConsoleCommands::help() const {
  std::string text = "可用命令：";
  auto add = [&](std::string_view usage, std::string_view what) {
    text += "\n  " + std::string(usage);
    const std::size_t width = display_width(usage);
    text.append(width < 34 ? 34 - width : 1, ' ');
    text += what;
  };
  add("help", "列出可用命令");
  for (const auto& entry : commands_) add(entry.usage, entry.help);
  add("quit", "停止所有服务并退出");
  text += "\n需要确认的命令在没有终端时须加 --yes。";
  context_.ui.print(text);
}

}  // namespace qlws
