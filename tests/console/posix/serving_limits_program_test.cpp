// The real program under the loads an attacker or a stalled log makes: a
// descriptor limit filled by one site's clients, and a stdout that stops
// draining during a flood of requests with long targets.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "common/paths.hpp"
#include "settings/app_config.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "support/installed_program.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

std::size_t open_descriptors(unsigned long pid) {
  std::size_t count = 0;
  if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

std::uint64_t resident_bytes(unsigned long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

class ServingLimits : public ::testing::Test {
 protected:
  void install(AppConfig config) {
    config.port = port_;
    program_ = install_program(program_under_test(), dir_.path(), std::move(config));
    write_file(dir_ / "列表目录/servers.txt", "server=1");
  }

  ChildProcess::Environment environment() const { return token_key_under(dir_.path()); }

  TempDir dir_;
  std::uint16_t port_ = free_service_port();
  std::filesystem::path program_;
};

// Seen: with a limit of 600, 300 clients that asked a site for a large file
// and never read took every descriptor; the list port stopped answering and
// ctl waited for ever.
TEST_F(ServingLimits, OneSitesClientsLeaveRoomForLaunchersAndCtl) {
  const std::uint16_t site_port = free_service_port({port_});
  AppConfig config;
  config.sites.push_back({"s1", site_port, PortMode::Manual, true});
  install(config);
  write_file(dir_ / "网页目录/s1/big.bin", std::string(16 * 1024 * 1024, 'b'));
  constexpr unsigned kLimit = 600;
  auto instance = ChildProcess::start(program_, {{}, environment(), ChildInput::Null, std::nullopt, kLimit});
  ASSERT_TRUE(instance->wait_for_output("控制通道已开启", 60s)) << instance->output();
  ASSERT_TRUE(instance->wait_for_output("[网页:s1] HTTP 已启动", 10s)) << instance->output();

  std::vector<std::unique_ptr<HttpClient>> stalled;
  for (int i = 0; i < 300; ++i) {
    stalled.push_back(std::make_unique<HttpClient>(site_port, 10s, 4096));
    ASSERT_TRUE(stalled.back()->send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n")) << i;
  }
  // The site takes what it may; the rest wait unaccepted.
  std::size_t held = 0;
  for (int settled = 0; settled < 10;) {
    std::this_thread::sleep_for(100ms);
    const std::size_t now = open_descriptors(instance->process_id());
    settled = now == held ? settled + 1 : 0;
    held = now;
  }
  EXPECT_LT(held, kLimit - 64) << "the reserve stays free";

  for (int i = 0; i < 3; ++i) {
    const HttpResponse answer = http_get(port_, "/servers.txt");
    EXPECT_EQ(answer.status, 200) << i;
    EXPECT_EQ(answer.body, "server=1") << i;
  }
  auto ctl = ChildProcess::start(program_, {{"ctl", "status"}, environment(), ChildInput::Null});
  EXPECT_EQ(ctl->wait(60s), 0) << ctl->output();
  EXPECT_NE(ctl->output().find("列表服务：监听中（端口 " + std::to_string(port_) + "）"), std::string::npos)
      << ctl->output();

  stalled.clear();
  instance->request_stop();
  EXPECT_EQ(instance->wait(30s), 0);
}

// Seen: 4,400 requests with 15 KB targets while stdout did not drain took
// the program from 11 MB to 156 MB. Now the log keeps the start of each
// target, what waits for stdout has a ceiling, and every visit is counted.
TEST_F(ServingLimits, AStalledStdoutKeepsMemoryBoundedAndLosesNoVisit) {
  install({});
  auto instance = ChildProcess::start(program_, {{}, environment(), ChildInput::Null});
  ASSERT_TRUE(instance->wait_for_output("控制通道已开启", 60s)) << instance->output();
  instance->hold_output(true);

  const std::string target = "/servers.txt?" + std::string(15 * 1024, 'q');
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
  HttpClient client(port_, 10s);
  std::size_t visits = 0;
  const auto ask = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(client.send(request));
      const auto answer = client.read_response();
      ASSERT_TRUE(answer);
      ASSERT_EQ(answer->status, 200);
      ++visits;
    }
  };
  // Enough lines to fill the pipe: from here on the program's writes wait.
  ask(500);
  const std::uint64_t before = resident_bytes(instance->process_id());
  ask(6000);  // 90 MB of targets
  const std::uint64_t after = resident_bytes(instance->process_id());
  EXPECT_LT(after, before + 32 * 1024 * 1024) << "from " << before << " to " << after;

  instance->hold_output(false);
  EXPECT_TRUE(instance->wait_for_output("……日志过多，此处略去 ", 60s));
  instance->request_stop();
  EXPECT_EQ(instance->wait(60s), 0);
  const std::string output = instance->output();
  EXPECT_NE(output.find("（/servers.txt?" + std::string(499, 'q') + "…（已截断）），返回 200"), std::string::npos);
  std::istringstream lines(output);
  std::size_t longest = 0;
  for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
  EXPECT_LT(longest, 1024u);
  EXPECT_EQ(load_config(dir_.path()).visit_counts.at("servers.txt"), visits);
}

}  // namespace
}  // namespace qlws::test
