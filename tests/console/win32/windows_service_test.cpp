// The console edition as a Windows service, under Wine's service control
// manager: installed, started (it serves and takes ctl commands over its
// pipe), stopped (the visits saved) and removed; and one instance per
// directory whoever comes first, the service or the window program.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <fstream>

#include "common/paths.hpp"
#include "common/product.hpp"
#include "main/app/instance_guard.hpp"
#include "settings/app_config.hpp"
#include "support/installed_program.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"
#include "support/win32/window_driver.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

struct Outcome {
  std::optional<int> status;
  std::string output;
};

class WindowsService : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig config;
    config.port = port_;
    program_ = install_program(program_under_test(), dir_.path(), std::move(config));
    write_file(dir_ / "列表目录/servers.txt", "127.0.0.1:7000\n");
  }

  // Whatever happened, no service of this test stays installed: an
  // auto-start service would start again with every later Wine session.
  void TearDown() override { (void)run({"service", "uninstall"}); }

  Outcome run(const std::vector<std::string>& args) {
    auto child = ChildProcess::start(program_, {args, {}, ChildInput::Null});
    Outcome result;
    result.status = child->wait(180s);
    result.output = child->output();
    return result;
  }

  static bool has(const Outcome& run, std::string_view text) { return run.output.find(text) != std::string::npos; }

  std::string service_log() const { return read_file(dir_ / "服务日志.txt"); }

  TempDir dir_;
  std::uint16_t port_ = free_service_port();
  std::filesystem::path program_;
};

TEST_F(WindowsService, InstallStartServeTakeCommandsStopAndUninstall) {
  const Outcome install = run({"service", "install"});
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_TRUE(has(install, "服务已安装：QuorloListWebServer_")) << install.output;
  EXPECT_TRUE(has(install, "开机自动启动；账户 NT SERVICE\\QuorloListWebServer_")) << install.output;

  const Outcome stopped = run({"service", "status"});
  EXPECT_EQ(stopped.status, 0) << stopped.output;
  EXPECT_TRUE(has(stopped, "状态：已停止")) << stopped.output;
  EXPECT_TRUE(has(stopped, "启动方式：开机自动启动")) << stopped.output;
  EXPECT_TRUE(has(stopped, "账户：NT SERVICE\\QuorloListWebServer_")) << stopped.output;
  EXPECT_TRUE(has(stopped, "service run")) << stopped.output;

  const Outcome start = run({"service", "start"});
  ASSERT_EQ(start.status, 0) << start.output << service_log();
  EXPECT_TRUE(has(start, "服务正在运行（进程 ")) << start.output;
  // Running means serving.
  for (int i = 0; i < 2; ++i) {
    const HttpResponse answer = http_get(port_, "/servers.txt");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "127.0.0.1:7000\n");
  }

  // Its commands come through the pipe.
  struct Case {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"ctl", "status"}, "列表服务：监听中（端口 " + std::to_string(port_) + "）"},
      {{"ctl", "site-new", "demo"}, "[网页:demo] HTTP 已启动 http://198.51.100.7:"},
      {{"ctl", "stop"}, "HTTP 服务已停止"},
      {{"ctl", "start"}, "[列表] HTTP 已启动 http://198.51.100.7:" + std::to_string(port_)},
  };
  for (const Case& c : cases) {
    const Outcome ctl = run(c.words);
    EXPECT_EQ(ctl.status, 0) << c.words[1] << "\n" << ctl.output;
    EXPECT_TRUE(has(ctl, c.line)) << c.words[1] << "\n" << ctl.output;
  }
  EXPECT_EQ(http_get(port_, "/servers.txt").status, 200);
  const Outcome running = run({"service", "status"});
  EXPECT_TRUE(has(running, "状态：正在运行（进程 ")) << running.output;

  const Outcome stop = run({"service", "stop"});
  EXPECT_EQ(stop.status, 0) << stop.output;
  EXPECT_TRUE(has(stop, "服务已停止。")) << stop.output;
  EXPECT_EQ(http_get(port_, "/servers.txt").status, 0);
  // The stop ran the program's exit: the visits are saved.
  EXPECT_EQ(load_config(dir_.path()).visit_counts["servers.txt"], 3u);
  const std::string log = service_log();
  EXPECT_NE(log.find("控制通道已开启：在“以管理员身份运行”的命令提示符中执行 "), std::string::npos) << log;
  EXPECT_NE(log.find("站点「demo」"), std::string::npos) << log;

  const Outcome uninstall = run({"service", "uninstall"});
  EXPECT_EQ(uninstall.status, 0) << uninstall.output;
  EXPECT_TRUE(has(uninstall, "服务已卸载：QuorloListWebServer_")) << uninstall.output;
  const Outcome gone = run({"service", "status"});
  EXPECT_EQ(gone.status, 3) << gone.output;
  EXPECT_TRUE(has(gone, "没有安装服务")) << gone.output;
  EXPECT_EQ(run({"service", "start"}).status, 3);
}

// The texts of a dialog of another process, its controls' texts one after another.
std::string dialog_text(HWND dialog) {
  std::wstring texts;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t text[2048];
        const int n = GetWindowTextW(child, text, 2048);
        reinterpret_cast<std::wstring*>(data)->append(text, static_cast<std::size_t>(n)).push_back(L'\n');
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, texts.data(), static_cast<int>(texts.size()),
                                                                nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, texts.data(), static_cast<int>(texts.size()), utf8.data(),
                      static_cast<int>(utf8.size()), nullptr, nullptr);
  return utf8;
}

// Who holds the directory, read from its lock file without taking the lock.
std::optional<InstanceHolder> recorded_holder(const std::filesystem::path& dir) {
  std::ifstream file(dir / kInstanceLockFileName, std::ios::binary);
  std::string record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return decode_holder(record);
}

TEST_F(WindowsService, OneInstancePerDirectoryWhoeverCameFirst) {
  const std::filesystem::path window = dir_.path() / "quorlo_list_web_server.exe";
  std::filesystem::copy_file(path_from_utf8(QLWS_WINDOW_PROGRAM_PATH), window);
  ASSERT_EQ(run({"service", "install"}).status, 0);
  ASSERT_EQ(run({"service", "start"}).status, 0) << service_log();

  // The service runs: the console edition and the window program say so and end.
  const Outcome console = run({});
  EXPECT_EQ(console.status, 0) << console.output;
  EXPECT_TRUE(has(console, "程序已在运行中，请勿重复打开。")) << console.output;
  EXPECT_TRUE(has(console, "本目录已有实例在运行：服务（进程 ")) << console.output;
  auto second = ChildProcess::start(window);
  // Its notice (other test programs may show notices of the same title).
  HWND notice = nullptr;
  std::string said;
  ASSERT_TRUE(wait_until([&] {
    for (HWND candidate : other_windows_titled(std::string(kProductTitle))) {
      const std::string text = dialog_text(candidate);
      if (text.find("本目录已有实例在运行：") == std::string::npos) continue;
      notice = candidate;
      said = text;
    }
    return notice != nullptr;
  }));
  EXPECT_NE(said.find("本目录已有实例在运行：服务（进程 "), std::string::npos) << said;
  EXPECT_NE(said.find("service stop"), std::string::npos) << said;
  PostMessageW(notice, TDM_CLICK_BUTTON, IDOK, 0);
  EXPECT_EQ(second->wait(30s), 0);
  EXPECT_EQ(http_get(port_, "/servers.txt").status, 200) << "the service serves on";
  ASSERT_EQ(run({"service", "stop"}).status, 0);

  // The window program runs: the service does not start, and says why.
  auto first = ChildProcess::start(window);
  ASSERT_TRUE(wait_until([&] {
    const auto holder = recorded_holder(dir_.path());
    return holder && holder->edition == "窗口程序";
  }));
  const Outcome refused = run({"service", "start"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_TRUE(has(refused, "服务没有启动：本目录已有实例在运行。")) << refused.output;
  EXPECT_TRUE(has(refused, "服务日志的最后一行：本目录已有实例在运行：窗口程序（进程 ")) << refused.output;
  const Outcome status = run({"service", "status"});
  EXPECT_TRUE(has(status, "状态：已停止（本目录已有实例在运行）")) << status.output;
  first->kill();
  first->wait(30s);
}

}  // namespace
}  // namespace qlws::test
