// Killing a process in the middle of its saves, many times: config.json must
// always load, with its sites, and the next start clears what the dead run
// left behind.
#include <chrono>
#include <random>
#include <thread>

#include "settings/config_fixture.hpp"
#include "support/child_process.hpp"

namespace qlws::test {
namespace {

class ConfigCrash : public ConfigDirTest {};

TEST_F(ConfigCrash, KilledWhileSavingLeavesAFileThatLoads) {
#ifdef _WIN32
  constexpr int kRounds = 40;  // a process start under Wine takes a while
#else
  constexpr int kRounds = 60;
#endif
  const std::vector<SiteConfig> sites = {{"blog", 9601, PortMode::Auto, true},
                                         {"商店", 9602, PortMode::Manual, false}};
  std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (int round = 0; round < kRounds; ++round) {
    auto child = ChildProcess::start(save_loop_program(),
                                      ChildProcess::Environment{{"QLWS_SAVE_LOOP_DIR", path_to_utf8(dir())}});
    ASSERT_TRUE(child->wait_for_output("saving", std::chrono::seconds(30))) << child->output();
    // The kill lands at a random moment of the save loop.
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    child->kill();
    ASSERT_TRUE(child->wait(std::chrono::seconds(30)));

    const StartupConfig loaded = load_config_at_start(dir());
    ASSERT_EQ(loaded.warning, std::nullopt) << "round " << round;
    ASSERT_EQ(loaded.config.sites, sites) << "round " << round;
    ASSERT_EQ(loaded.config.server_ip, "203.0.113.5");
    ASSERT_EQ(names(), std::vector<std::string>{"config.json"}) << "round " << round;
  }
}

}  // namespace
}  // namespace qlws::test
