/*
 * Turns the argument list into one ProgramOptions value and builds the help and version texts. The
 * first word picks the grammar: "ctl" and "service" have their own parsers, the rest is handled in
 * place. The parsers share an index that take_dir_option moves forward. A mistake is returned as a
 * value in mode Wrong with its message, so the caller needs no second error path.
 */
#include "main/console/program_options.hpp"

#include "common/product.hpp"

namespace qlws {

namespace {

ProgramOptions wrong(std::string text) {
  ProgramOptions options;
  options.mode = ProgramMode::Wrong;
  options.error = std::move(text) + "（--help 查看用法）";
  return options;
}

// Takes "--dir 目录" or "--dir=目录" at args[i] into options.dir and moves i
// past it; anything else is left alone. False when the directory is missing.
bool take_dir_option(const std::vector<std::string>& args, std::size_t& i, ProgramOptions& options) {
  // True also when nothing was taken; callers tell the cases apart by whether i has moved.
  if (i >= args.size() || !(args[i] == "--dir" || args[i].starts_with("--dir="))) return true;
  if (args[i] == "--dir") {
    if (++i == args.size() || args[i].empty()) return false;
    options.dir = args[i];
  } else {
    // Skips the 6 characters of "--dir=", so "--dir=/srv/a" gives "/srv/a".
    options.dir = args[i].substr(6);
    if (options.dir->empty()) return false;
  }
  ++i;
  return true;
}

// ctl [--dir 目录] <命令> [参数...]: everything after the command's name
// belongs to the command, "--dir" included.
ProgramOptions control_options(const std::vector<std::string>& args) {
  ProgramOptions options;
  options.mode = ProgramMode::Control;
  // args[0] is "ctl" itself.
  std::size_t i = 1;
  if (!take_dir_option(args, i, options)) return wrong("--dir 后面需要一个目录");
  // For "ctl --dir /srv/a status" i goes from 1 to 3 and words holds just "status"; for "ctl
  // status --dir x" i stays 1 and all three words are kept.
  options.words.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (options.words.empty()) return wrong("ctl 后面需要一条命令，例如：ctl status");
  return options;
}

// service install|uninstall|start|stop|status, and "service run" for the
// service manager.
ProgramOptions service_options(const std::vector<std::string>& args) {
  // A new action needs a row here to be reachable from the command line.
  static constexpr struct {
    const char* word;
    ServiceAction action;
  } kActions[] = {{"install", ServiceAction::Install}, {"uninstall", ServiceAction::Uninstall},
                  {"start", ServiceAction::Start},     {"stop", ServiceAction::Stop},
                  {"status", ServiceAction::Status},   {"run", ServiceAction::Run}};
  if (args.size() < 2) return wrong("service 后面需要 install、uninstall、start、stop 或 status");
  for (const auto& entry : kActions) {
    if (args[1] != entry.word) continue;
    if (args.size() > 2) return wrong("多余的参数：" + args[2]);
    ProgramOptions options;
    options.mode = ProgramMode::Service;
    options.service_action = entry.action;
    return options;
  }
  return wrong("未知的 service 命令：" + args[1]);
}

}  // namespace

// "ctl" and "service" count only as the first word: "--dir x ctl" is refused with "ctl" as a
// surplus argument.
ProgramOptions parse_program_options(const std::vector<std::string>& args) {
  // The defaults stand: mode Serve and no directory.
  if (args.empty()) return {};
  const std::string& first = args.front();
  if (first == "ctl") return control_options(args);
  if (first == "service") return service_options(args);
  ProgramOptions options;
  std::size_t i = 0;
  if (!take_dir_option(args, i, options)) return wrong("--dir 后面需要一个目录");
  // i is 1 after "--dir=x" and 2 after "--dir x"; 0 means the first word was something else.
  if (i > 0) {
    // [--dir 目录]: serves that directory.
    if (i < args.size()) return wrong("多余的参数：" + args[i]);
    return options;
  }
  if (first == "--help" || first == "-h") {
    options.mode = ProgramMode::Help;
  } else if (first == "--version" || first == "-V") {
    options.mode = ProgramMode::Version;
  } else {
    return wrong("未知的参数：" + first);
  }
  if (args.size() > 1) return wrong("多余的参数：" + args[1]);
  return options;
}

// The exit statuses are repeated here as plain text, so a changed constant in the header must be
// changed here too.
std::string usage_text() {
  return std::string(kProductTitle) + " " + std::string(kProgramVersion) +
         "（无界面版）\n"
         "\n"
         "用法：\n"
         "  quorlo_list_web_server [--dir 目录]\n"
         "      启动列表服务、网页站点和云端同步；有终端时可在其中输入命令（help 列出命令）。\n"
         "      --dir 指定程序目录（没有时创建）；默认：本可执行文件所在目录。\n"
         "  quorlo_list_web_server ctl [--dir 目录] <命令> [参数...]\n"
         "      把一条命令发给该目录中正在运行的本程序（默认：本可执行文件所在目录），\n"
         "      显示它的回答和它引起的日志。需要确认的命令加 --yes；login 的密码在提示后输入。\n"
         "  quorlo_list_web_server service install|uninstall|start|stop|status\n"
         "      （仅 Windows 控制台版）把本目录的程序安装为开机自动启动的 Windows 服务、卸载它、\n"
         "      启动、停止或查看它；除 status 外需要以管理员身份运行。\n"
         "  quorlo_list_web_server --help | --version\n"
         "\n"
         "程序使用程序目录中的 列表目录、网页目录 和 config.json。\n"
         "\n"
         "退出状态：\n"
         "  程序：   0 正常结束；1 启动失败（程序目录或其中的文件夹）；2 参数有误；\n"
         "           3 没有终端且列表服务未能启动；4 （仅服务）本目录已有实例在运行。\n"
         "  ctl：    0 命令成功；1 命令被拒绝或失败；2 参数有误；3 该目录中没有正在运行的程序；\n"
         "           4 无权连接、被拒绝或连接中断；5 程序没有及时回答。\n"
         "  service：0 完成；1 系统拒绝，或服务没有按时启动或停止；2 参数有误或此平台没有服务；\n"
         "           3 本目录的服务没有安装；4 需要管理员权限。\n";
}

std::string version_text() {
  return std::string(kProductTitle) + " " + std::string(kProgramVersion) + "\n";
}

}  // namespace qlws
