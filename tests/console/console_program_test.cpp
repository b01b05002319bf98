// The real headless program, started as an operator or a service manager
// would start it, in a directory of its own.
#include <gtest/gtest.h>

#include "common/paths.hpp"
#include "common/product.hpp"
#include "platform/process.hpp"
#include "settings/app_config.hpp"
#include "main/http/http_server.hpp"
#include "support/address_services.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

// Googletest builds a new fixture for each test, so each one has its own directory, executable
// copy and config.json. An instance left over from one test therefore can't count as "already
// running in this directory" in another.
class ConsoleProgram : public ::testing::Test {
 protected:
  // Copies the program into the temporary directory: its directories and
  // settings live beside the executable. `members` are config.json's members;
  // the address services are always the silent one.
  std::filesystem::path install(const std::string& members) {
    const auto source = program_under_test();
    const auto target = dir_.path() / source.filename();
    // Without an overwrite option, copy_file fails when the target exists, so install() can be
    // called once per test.
    std::filesystem::copy_file(source, target);
    // The separator goes in only when there are members. install("") gives an object with the
    // address services alone; `"port": 9600` gives `{"port": 9600, ...}`. An unconditional comma
    // would make the empty case invalid JSON.
    write_file(dir_.path() / "config.json",
               "{" + members + (members.empty() ? "" : ", ") + silent_address_services_member() + "}");
    return target;
  }

  // As a fixture member it outlives the ChildProcess locals of a test body, which are destroyed
  // when the body returns.
  TempDir dir_;
};

TEST_F(ConsoleProgram, ServesListsTakesCommandsAndStopsOnRequest) {
  const std::uint16_t port = free_service_port();
  const auto program = install("\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\"");
  write_file(dir_ / "列表目录/servers.txt", "server=1");
  auto child = ChildProcess::start(program);
  // The started line is the signal that the list service listens; a request sent earlier could be
  // refused. This is an ASSERT because every later step needs the running service.
  ASSERT_TRUE(child->wait_for_output("（列表服务）", 20s)) << child->output();

  const HttpResponse answer = http_get(port, "/servers.txt");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "server=1");
  child->write_stdin("status\n");
  // Both lines are waited for before the stop is requested, since the child prints them in its own
  // time. The second one belongs to the request made above, not to the status command.
  EXPECT_TRUE(child->wait_for_output("列表服务：监听中（端口 " + std::to_string(port) + "）", 10s));
  EXPECT_TRUE(child->wait_for_output("请求 servers.txt（/servers.txt），返回 200", 10s));

  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0);
  // Taken after the exit, so this one snapshot holds everything the program printed, from start-up
  // to shutdown.
  const std::string output = child->output();
  EXPECT_NE(output.find("未能获取公网 IP，当前使用手填服务器地址：198.51.100.7"), std::string::npos);
  EXPECT_NE(output.find("[列表] HTTP 已启动 http://198.51.100.7:" + std::to_string(port) + "（列表服务）"),
            std::string::npos);
  EXPECT_EQ(output.find("\x1b["), std::string::npos) << "no colours without a terminal";
  // With nothing listening, the client has no HTTP status to give and reports 0.
  EXPECT_EQ(http_get(port, "/servers.txt").status, 0) << "the service stopped with the program";
  // The count is read from config.json on disk, so it proves that the program saved it before it
  // ended. It is exactly 1: one answered request, and the failed one above adds nothing.
  EXPECT_EQ(load_config(dir_.path()).visit_counts.at("servers.txt"), 1u);
}

// What the services reported just before "quit" still reaches the output.
TEST_F(ConsoleProgram, QuitRightAfterAStartShowsTheStartedLine) {
  const std::uint16_t port = free_service_port();
  // The first port is excluded, so the two differ and the line searched for below can come only
  // from the start command, not from start-up.
  const std::uint16_t moved = free_service_port({port});
  const auto program = install("\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\"");
  auto child = ChildProcess::start(program);
  ASSERT_TRUE(child->wait_for_output("（列表服务）", 20s)) << child->output();
  // Both commands go in one write, so quit can be read straight after start, with no pause in
  // which the started line would get out anyway.
  child->write_stdin("start " + std::to_string(moved) + "\nquit\n");
  EXPECT_EQ(child->wait(20s), 0);
  EXPECT_NE(child->output().find("[列表] HTTP 已启动 http://198.51.100.7:" + std::to_string(moved) + "（列表服务）"),
            std::string::npos)
      << child->output();
}

TEST_F(ConsoleProgram, EndOfInputDoesNotStopIt) {
  const std::uint16_t port = free_service_port();
  const auto program = install("\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\"");
  auto child = ChildProcess::start(program);
  ASSERT_TRUE(child->wait_for_output("（列表服务）", 20s)) << child->output();
  child->close_stdin();
  // An empty result means that the wait timed out with the child still alive. The request below
  // then shows that it is also still serving, not merely hanging.
  EXPECT_FALSE(child->wait(1s).has_value());
  EXPECT_EQ(http_get(port, "/favicon.ico").status, 200);
#ifndef _WIN32
  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0);
#endif
}

TEST_F(ConsoleProgram, ASecondCopyInTheSameDirectoryRefusesToRun) {
  const std::uint16_t port = free_service_port();
  const auto program = install("\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\"");
  auto first = ChildProcess::start(program);
  ASSERT_TRUE(first->wait_for_output("（列表服务）", 20s)) << first->output();
  // Taken once the first instance is up, so that any later difference would have to come from the
  // second start.
  const std::string settings = read_file(dir_ / "config.json");

  auto second = ChildProcess::start(program);
  // Refusing to run is not reported as a failure: the second copy explains itself and exits with
  // 0.
  EXPECT_EQ(second->wait(20s), 0);
  EXPECT_NE(second->output().find("程序已在运行中，请勿重复打开。"), std::string::npos) << second->output();
  // Which one: the console edition, its process and its user.
  EXPECT_NE(second->output().find("本目录已有实例在运行：控制台（进程 "), std::string::npos) << second->output();
  EXPECT_NE(second->output().find("，用户 " + current_user_name() + "）"), std::string::npos) << second->output();
  // The greeting is missing, so the second copy gave up before the normal start.
  EXPECT_EQ(second->output().find("欢迎使用"), std::string::npos);
  EXPECT_EQ(read_file(dir_ / "config.json"), settings);

  first->request_stop();
  EXPECT_EQ(first->wait(15s), 0);
}

// Nothing stored, no public address and nobody to ask: the program serves
// all the same, says which address it shows and what to do about it.
TEST_F(ConsoleProgram, WithoutAnyAddressOrTerminalItServesAndWarns) {
  const std::uint16_t port = free_service_port();
  const auto program = install("\"port\": " + std::to_string(port));
  write_file(dir_ / "列表目录/servers.txt", "server=1");
  auto child = ChildProcess::start(program, {{}, {}, ChildInput::Null});
  ASSERT_TRUE(child->wait_for_output("（列表服务）", 20s)) << child->output();
  EXPECT_EQ(http_get(port, "/servers.txt").status, 200);
  // This comes separately from the started line: the service already answers while the address is
  // still being looked for, so the request above need not wait for the outcome.
  ASSERT_TRUE(child->wait_for_output("[警告] 未能获取公网 IP，也没有可用的服务器 IP：服务照常运行", 20s))
      << child->output();
  const std::string output = child->output();
  EXPECT_NE(output.find("正在获取公网 IP，获取到之前显示和复制的地址暂用 127.0.0.1"), std::string::npos) << output;
  EXPECT_NE(output.find("[列表] HTTP 已启动 http://127.0.0.1:" + std::to_string(port)), std::string::npos) << output;
  EXPECT_NE(output.find("server_ip"), std::string::npos) << output;
  EXPECT_NE(output.find("config.json"), std::string::npos) << output;
  // This is the title of the address question. Without a terminal it must not be asked, as nobody
  // could answer it.
  EXPECT_EQ(output.find("【填写服务器 IP】"), std::string::npos) << output;
  // Checked after the warning, together with another request, to show that the warning doesn't end
  // the program.
  EXPECT_FALSE(child->wait(1s).has_value()) << "it keeps running";
  EXPECT_EQ(http_get(port, "/servers.txt").status, 200);
#ifdef _WIN32
  child->kill();
  child->wait(15s);
#else
  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0);
#endif
}

TEST_F(ConsoleProgram, DirectoriesThatCannotBeCreatedEndTheStart) {
  const auto program = install("\"server_ip\": \"198.51.100.7\"");
  // A regular file takes the name that the program needs for its list directory, so creating the
  // directory must fail.
  write_file(dir_ / "列表目录", "a file where the directory should be");
  auto child = ChildProcess::start(program);
  const auto status = child->wait(20s);
  // A timeout gives no status, and reading it below would then be undefined, so the test stops
  // here.
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(child->output().find("程序启动失败："), std::string::npos) << child->output();
}

TEST_F(ConsoleProgram, HelpAndVersionPrintAndExit) {
  const auto program = install("");
  // `output` is a fragment to be found anywhere in the text, not the whole of it. The statuses
  // follow one scheme: 0 for help and version, 2 for a command line that can't be used, 3 when ctl
  // finds no running instance. An empty value, as in `--dir=`, counts as a missing one, and a
  // surplus word is an error even after --version.
  struct Case {
    std::vector<std::string> args;
    std::string output;
    int status;
  } cases[] = {
      {{"--help"}, "用法：", 0},
      {{"--version"}, "Quorlo列表/网站服务器 " + std::string(kProgramVersion), 0},
      {{"--dir"}, "--dir 后面需要一个目录（--help 查看用法）", 2},
      {{"--dir="}, "--dir 后面需要一个目录", 2},
      {{"--dir", "其他目录", "status"}, "多余的参数：status", 2},
      {{"--bogus"}, "未知的参数：--bogus（--help 查看用法）", 2},
      {{"--version", "x"}, "多余的参数：x", 2},
      {{"ctl"}, "ctl 后面需要一条命令", 2},
      {{"ctl", "status"}, "中没有正在运行的本程序", 3},
      {{"service"}, "service 后面需要 install、uninstall、start、stop 或 status", 2},
      {{"service", "restart"}, "未知的 service 命令：restart", 2},
#ifdef _WIN32
      {{"service", "run"}, "service run 只在服务管理器启动本程序时使用", 2},
#else
      {{"service", "status"}, "这一版没有 service 命令", 2},
#endif
  };
  for (const auto& c : cases) {
    auto child = ChildProcess::start(program, {c.args});
    EXPECT_EQ(child->wait(20s), c.status) << c.args.front();
    EXPECT_NE(child->output().find(c.output), std::string::npos) << child->output();
    EXPECT_EQ(child->output().find("欢迎使用"), std::string::npos) << "the server did not start";
  }
  // None of the runs made the list directory, so the command line is dealt with before any
  // directory is prepared beside the executable.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "列表目录"));
}

// A service manager's stdin is the null device: that is no terminal. With no
// network and a stored address it serves at once, on that address, and asks
// nothing.
TEST_F(ConsoleProgram, StdinFromTheNullDeviceIsNoTerminal) {
  const std::uint16_t port = free_service_port();
  const auto program = install("\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\"");
  auto child = ChildProcess::start(program, {{}, {}, ChildInput::Null});
  ASSERT_TRUE(child->wait_for_output("[列表] HTTP 已启动 http://198.51.100.7:" + std::to_string(port), 60s))
      << child->output();
  EXPECT_EQ(http_get(port, "/favicon.ico").status, 200);
  // Waited for rather than searched at once, because the failed lookup may be reported after the
  // service has started.
  EXPECT_TRUE(child->wait_for_output("未能获取公网 IP，当前使用手填服务器地址：198.51.100.7", 20s)) << child->output();
  EXPECT_EQ(child->output().find("【填写服务器 IP】"), std::string::npos) << child->output();
  // With a stored address a failed lookup is only a notice; the warning is for the case where
  // there is no address to fall back on.
  EXPECT_EQ(child->output().find("[警告]"), std::string::npos) << child->output();
  child->kill();
  child->wait(15s);
}

// With --dir the program keeps its files in that directory (made when
// missing) instead of beside the executable, and ctl reaches it there.
TEST_F(ConsoleProgram, DirOptionServesThatDirectoryAndCtlReachesIt) {
  const std::uint16_t port = free_service_port();
  // The config.json beside the executable has no port. The chosen port stands only in the one
  // under `data`, so an answer on it shows which settings were read.
  const auto program = install("");
  const auto data = dir_ / "data/service";
  write_file(data / "config.json", "{\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\", " +
                                       silent_address_services_member() + "}");
  write_file(data / path_from_utf8("列表目录/servers.txt"), "server=2");
  auto child = ChildProcess::start(program, {{"--dir", path_to_utf8(data)}, {}, ChildInput::Null});
  ASSERT_TRUE(child->wait_for_output("（列表服务）", 20s)) << child->output();
  // The program shows the directory as an absolute, normalised path, so the expected text is built
  // the same way.
  const std::string shown = path_to_utf8(std::filesystem::absolute(data).lexically_normal());
  EXPECT_TRUE(child->wait_for_output(" ctl --dir " + shown + " <命令>", 10s)) << child->output();

  const HttpResponse answer = http_get(port, "/servers.txt");
  EXPECT_EQ(answer.status, 200) << child->output();
  EXPECT_EQ(answer.body, "server=2");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "列表目录")) << "nothing made beside the executable";

  // The joined form `--dir=...` is used here and the two-word form above, so both spellings are
  // exercised.
  auto ctl = ChildProcess::start(program, {{"ctl", "--dir=" + path_to_utf8(data), "status"}, {}, ChildInput::Null});
  EXPECT_EQ(ctl->wait(20s), 0) << ctl->output();
  EXPECT_NE(ctl->output().find("列表服务：监听中（端口 " + std::to_string(port) + "）"), std::string::npos)
      << ctl->output();
  // Without --dir, ctl looks beside the executable. It finds nothing there, although an instance
  // of that same executable is running on another directory.
  auto beside = ChildProcess::start(program, {{"ctl", "status"}, {}, ChildInput::Null});
  EXPECT_EQ(beside->wait(20s), 3) << "no instance beside the executable: " << beside->output();

#ifdef _WIN32
  child->kill();
  child->wait(15s);
#else
  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0) << child->output();
  EXPECT_EQ(load_config(data).visit_counts.at("servers.txt"), 1u);
#endif
}

TEST_F(ConsoleProgram, WithoutTerminalAListServiceThatCannotStartEndsTheProgram) {
  const std::uint16_t port = free_service_port();
  // Holds the port for the whole test. It must live until the child has exited, or the child could
  // bind the port and go on serving.
  auto holder = HttpServer::create("0.0.0.0:" + std::to_string(port));
  ASSERT_TRUE(holder);
  const auto program = install("\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\"");
  auto child = ChildProcess::start(program);
  // Without a terminal nobody can choose another port, so the program ends with a failure status
  // instead of idling without its service.
  EXPECT_EQ(child->wait(60s), 3) << child->output();
  EXPECT_NE(child->output().find("HTTP 服务启动失败：端口 " + std::to_string(port) + " 已被其他程序占用"),
            std::string::npos)
      << child->output();
  EXPECT_NE(child->output().find("列表服务没有启动，程序退出。"), std::string::npos) << child->output();
}

}  // namespace
}  // namespace qlws::test
