#include "main/console/commands.hpp"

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

const std::vector<ConsoleCommands::Command>& ConsoleCommands::commands() {
  static const std::vector<Command> table = {
      {"help", "help", "列出可用命令", &ConsoleCommands::help},
      {"status", "status", "服务状态、本机地址与云端状态", &ConsoleCommands::status},
      {"start", "start [端口]", "以该端口（默认当前端口）重新启动列表服务和站点", &ConsoleCommands::start},
      {"stop", "stop", "停止列表服务和所有站点", &ConsoleCommands::stop},
      {"lists", "lists", "显示列表文件", &ConsoleCommands::lists},
      {"sites", "sites", "显示网页站点", &ConsoleCommands::sites},
      {"quit", "quit", "停止所有服务并退出", nullptr},
  };
  return table;
}

bool ConsoleCommands::run(std::string_view line) {
  CommandLine command = parse_command_line(line);
  if (command.name.empty()) return true;
  if (command.name == "quit" || command.name == "exit") return false;
  for (const auto& entry : commands()) {
    if (entry.name != command.name || !entry.handler) continue;
    ui_.clear_answers();
    if (command.yes) ui_.give_button(kYesId);
    (this->*entry.handler)(command);
    ui_.clear_answers();
    ui_.flush();
    return true;
  }
  ui_.print("未知命令：" + command.name + "（输入 help 查看可用命令）");
  ui_.flush();
  return true;
}

void ConsoleCommands::help(const CommandLine&) {
  std::string text = "可用命令：";
  for (const auto& entry : commands()) {
    text += "\n  " + std::string(entry.usage);
    text.append(display_width(entry.usage) < 28 ? 28 - display_width(entry.usage) : 1, ' ');
    text += entry.help;
  }
  text += "\n需要确认的命令在没有终端时须加 --yes。";
  ui_.print(text);
}

void ConsoleCommands::status(const CommandLine&) {
  const AppState& state = app_.state();
  ui_.print("列表服务：" + std::string(ui_.listening() ? "监听中" : "已停止") + "（端口 " +
            std::to_string(state.config.port) + "）");
  ui_.print("本机地址：" + state.host_address);
  ui_.print("站点：" + std::to_string(state.config.sites.size()) + " 个，运行中 " +
            std::to_string(state.site_servers.size()) + " 个");
  if (!ui_.cloud_status().empty()) ui_.print("云端：" + ui_.cloud_status());
}

void ConsoleCommands::start(const CommandLine& command) {
  app_.on_start_button(command.args.empty() ? std::to_string(app_.state().config.port)
                                            : command.args.front());
}

void ConsoleCommands::stop(const CommandLine&) { app_.on_stop_button(); }

void ConsoleCommands::lists(const CommandLine&) {
  app_.show_lists();
  ui_.print(format_table({"类别", "列表文件", "修改时间", "大小", "访问次数", "云端"}, ui_.list_rows()));
}

void ConsoleCommands::sites(const CommandLine&) {
  app_.show_sites();
  ui_.print(format_table({"站点", "端口", "状态", "入口", "访问", "启用"}, ui_.site_rows()));
}

}  // namespace qlws
