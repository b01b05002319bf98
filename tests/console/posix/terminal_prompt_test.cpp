// The real program with a terminal (a pseudo-terminal) on stdin: a stored
// address needs no question; with none the question comes once the program
// serves, and a cancel leaves it serving.
#include <gtest/gtest.h>

#include "support/address_services.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

class TerminalPrompt : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> start(const std::string& config_json) {
    const auto source = program_under_test();
    const auto program = dir_.path() / source.filename();
    std::filesystem::copy_file(source, program);
    write_file(dir_ / "config.json", config_json);
    return ChildProcess::start(program, {{}, {}, ChildInput::Terminal});
  }

  TempDir dir_;
};

// A stored address is used as it stands: no question, also on a terminal.
TEST_F(TerminalPrompt, AStoredAddressIsUsedWithoutAQuestion) {
  const std::uint16_t port = free_service_port();
  auto child = start("{\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\", " +
                     silent_address_services_member() + "}");
  ASSERT_TRUE(child->wait_for_output("（列表服务）", 20s)) << child->output();
  EXPECT_TRUE(child->wait_for_output("当前使用手填服务器地址：198.51.100.7", 20s)) << child->output();
  child->write_stdin("status\n");
  EXPECT_TRUE(child->wait_for_output("本机地址：198.51.100.7（已保存的服务器 IP，尚未获取到公网 IP）", 10s))
      << child->output();
  EXPECT_EQ(child->output().find("【填写服务器 IP】"), std::string::npos) << child->output();
  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0);
}

// Nothing stored: the question comes once the list service serves, and the
// answer is used and kept.
TEST_F(TerminalPrompt, WithNothingStoredTheQuestionComesOnceItServes) {
  const std::uint16_t port = free_service_port();
  write_file(dir_ / "列表目录/servers.txt", "server=1");
  auto child = start("{\"port\": " + std::to_string(port) + ", " + silent_address_services_member() + "}");
  ASSERT_TRUE(child->wait_for_output("【填写服务器 IP】", 60s)) << child->output();
  const std::string output = child->output();
  EXPECT_LT(output.find("（列表服务）"), output.find("【填写服务器 IP】")) << output;
  EXPECT_EQ(http_get(port, "/servers.txt").status, 200) << "it serves while the question is open";
  child->write_stdin("198.51.100.9\n");
  EXPECT_TRUE(child->wait_for_output("未能获取公网 IP，当前使用手填服务器地址：198.51.100.9", 20s)) << child->output();
  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0);
  EXPECT_NE(read_file(dir_ / "config.json").find("\"server_ip\": \"198.51.100.9\""), std::string::npos);
}

// Enter on an empty question is a cancel: the program serves on and says
// which address it shows.
TEST_F(TerminalPrompt, ACancelledQuestionLeavesItServing) {
  const std::uint16_t port = free_service_port();
  auto child = start("{\"port\": " + std::to_string(port) + ", " + silent_address_services_member() + "}");
  ASSERT_TRUE(child->wait_for_output("【填写服务器 IP】", 60s)) << child->output();
  child->write_stdin("\n");
  EXPECT_TRUE(child->wait_for_output("[警告] 未能获取公网 IP，也没有可用的服务器 IP：服务照常运行", 20s))
      << child->output();
  EXPECT_FALSE(child->wait(1s).has_value()) << "it keeps running";
  EXPECT_EQ(http_get(port, "/favicon.ico").status, 200);
  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0);
}

}  // namespace
}  // namespace qlws::test
