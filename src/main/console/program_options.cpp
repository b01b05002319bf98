#include "main/console/program_options.hpp"

#include "main/product.hpp"

namespace qlws {

ProgramOptions parse_program_options(const std::vector<std::string>& args) {
  ProgramOptions options;
  if (args.empty()) return options;
  const std::string& first = args.front();
  if (first == "--help" || first == "-h") {
    options.mode = ProgramMode::Help;
  } else if (first == "--version" || first == "-V") {
    options.mode = ProgramMode::Version;
  } else {
    options.mode = ProgramMode::Wrong;
    options.error = "未知的参数：" + first + "（--help 查看用法）";
  }
  if (options.mode != ProgramMode::Wrong && args.size() > 1) {
    options.mode = ProgramMode::Wrong;
    options.error = "多余的参数：" + args[1] + "（--help 查看用法）";
  }
  return options;
}

std::string usage_text() {
  return std::string(kProductTitle) + " " + std::string(kProgramVersion) +
         "（无界面版）\n"
         "\n"
         "用法：\n"
         "  quorlo_list_web_server              启动列表服务、网页站点和云端同步；有终端时可输入命令\n"
         "  quorlo_list_web_server --help       显示本说明\n"
         "  quorlo_list_web_server --version    显示版本\n"
         "\n"
         "程序使用可执行文件所在目录中的 列表目录、网页目录 和 config.json。\n"
         "运行中输入 help 查看可用命令。\n"
         "\n"
         "退出状态：0 正常结束；1 启动失败（目录或服务器地址）；2 参数有误；\n"
         "          3 没有终端且列表服务未能启动。\n";
}

std::string version_text() {
  return std::string(kProductTitle) + " " + std::string(kProgramVersion) + "\n";
}

}  // namespace qlws
