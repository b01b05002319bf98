#include "main/console/commands.hpp"

#include <algorithm>

#include "main/app/dialogs.hpp"
#include "main/console/table_text.hpp"

namespace qlws {

namespace {

// A quote toggles the quoted state and is dropped, so a"b c"d is the one word ab cd and "" gives
// an empty word. An unclosed quote runs to the end of the line.
std::vector<std::string> split_words(std::string_view line) {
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
  return words;
}

// A table command as the console runs it: its own form, or the common one.
ConsoleRun console_run(const CommandSpec& command, const std::vector<OwnForm>& forms) {
  // The lambda below holds the command by reference, so the table entry must outlive the list that
  // stores it.
  if (auto form = std::ranges::find(forms, command.id, &OwnForm::id); form != forms.end()) return form->run;
  return [&command](ConsoleContext& c, const CommandLine& line) { return run_table_command(c, command, line); };
}

}  // namespace

bool take_option(std::vector<std::string>& args, std::string_view option) {
  return std::erase(args, option) > 0;
}

CommandLine command_from_words(const std::vector<std::string>& words) {
  CommandLine command;
  for (const std::string& word : words) {
    if (word == "--yes" || word == "-y") command.yes = true;
    else if (command.name.empty()) command.name = word;
    else command.args.push_back(word);
  }
  return command;
}

CommandLine parse_command_line(std::string_view line) { return command_from_words(split_words(line)); }

Outcome refuse(ConsoleContext& c, std::string line) {
  c.ui.print_failure(line);
  return Outcome::failed(std::move(line));
}

ConsoleCommands::ConsoleCommands(App& app, ConsoleUi& ui) : context_{app, ui} {
  std::vector<OwnForm> forms;
  // The own forms must be complete before the table is walked, because console_run chooses from
  // them.
  for (auto group : {service_forms, list_file_forms, cloud_forms}) std::ranges::move(group(), std::back_inserter(forms));
  commands_ = service_commands();
  for (const CommandSpec& command : command_table()) {
    if (!command.console) continue;
    const ConsoleForm& form = *command.console;
    commands_.push_back({form.name, form.usage, form.help, console_run(command, forms)});
  }
  for (auto& command : list_file_commands()) commands_.push_back(std::move(command));
}

CommandOutcome ConsoleCommands::run(std::string_view line) { return run(parse_command_line(line)); }

CommandOutcome ConsoleCommands::run(const CommandLine& command) {
  ConsoleUi& ui = context_.ui;
  last_ = Outcome::done();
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
    // Answers left from an earlier command must not reply to this one's dialogs; those it leaves
    // unused are dropped afterwards.
    ui.clear_answers();
    if (command.yes) ui.give_button(kYesId);
    last_ = entry->run(context_, command);
    ui.clear_answers();
  } else {
    last_ = refuse(context_, "未知命令：" + command.name + "（输入 help 查看可用命令）");
  }
  ui.flush();
  return last_.succeeded() ? CommandOutcome::Done : CommandOutcome::Failed;
}

void ConsoleCommands::help() const {
  std::string text = "可用命令：";
  auto add = [&](std::string_view usage, std::string_view what) {
    text += "\n  " + std::string(usage);
    // Padding goes by display width, not bytes: a usage 10 wide gets 24 blanks, one of 34 or more
    // a single blank.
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
