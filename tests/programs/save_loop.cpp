// A child for the crash test of the settings file: saves config.json in the
// directory named by QLWS_SAVE_LOOP_DIR over and over, alternately as the
// window thread and as a cloud worker would, until it is killed. Prints
// "saving" once the first save is done.
#include <cstdio>
#include <cstdlib>

#include "common/paths.hpp"
#include "settings/app_config.hpp"

int main() {
  const char* dir_text = std::getenv("QLWS_SAVE_LOOP_DIR");
  if (!dir_text) return 2;
  const std::filesystem::path dir = qlws::path_from_utf8(dir_text);
  qlws::AppConfig config;
  config.server_ip = "203.0.113.5";
  config.sites = {{"blog", 9601, qlws::PortMode::Auto, true}, {"商店", 9602, qlws::PortMode::Manual, false}};
  for (std::uint64_t round = 0;; ++round) {
    config.visit_counts["servers.txt"] = round;
    if (!qlws::save_config(config, dir)) return 3;
    const auto changed = qlws::update_config_file(dir, [round](qlws::AppConfig& c) {
      c.cloud_map["servers.txt"] = {round, "suffix", "hash", round};
    });
    if (!changed) return 4;
    if (round == 0) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
