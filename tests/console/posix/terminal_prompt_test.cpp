// The real program with a terminal (a pseudo-terminal) on stdin: the address
// prompt keeps the stored address on Enter, as the window's pre-filled field
// does, and says so when there is nothing to keep.
#include <gtest/gtest.h>

#include "support/address_services.hpp"
#include "support/child_process.hpp"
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

TEST_F(TerminalPrompt, EnterKeepsTheStoredAddress) {
  const std::uint16_t port = free_service_port();
  auto child = start("{\"port\": " + std::to_string(port) + ", \"server_ip\": \"198.51.100.7\", " +
                     silent_address_services_member() + "}");
  ASSERT_TRUE(child->wait_for_output("【填写服务器 IP】", 60s)) << child->output();
  EXPECT_TRUE(child->wait_for_output("（回车沿用“198.51.100.7”，输入空格后回车取消）", 5s)) << child->output();
  child->write_stdin("\n");
  EXPECT_TRUE(child->wait_for_output("当前使用手填服务器地址：198.51.100.7", 20s)) << child->output();
  EXPECT_TRUE(child->wait_for_output("（列表服务）", 20s)) << child->output();
  child->request_stop();
  EXPECT_EQ(child->wait(15s), 0);
}

TEST_F(TerminalPrompt, EnterWithNothingStoredEndsTheProgramWithAWord) {
  auto child = start("{" + silent_address_services_member() + "}");
  ASSERT_TRUE(child->wait_for_output("【填写服务器 IP】", 60s)) << child->output();
  child->write_stdin("\n");
  EXPECT_EQ(child->wait(20s), 0);
  EXPECT_NE(child->output().find("没有填写服务器地址，程序退出。"), std::string::npos) << child->output();
}

}  // namespace
}  // namespace qlws::test
