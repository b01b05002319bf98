// A program directory of its own for each test, with helpers to put files in
// it and look at what the config store left there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.hpp"
#include "settings/app_config.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {

class ConfigDirTest : public ::testing::Test {
 protected:
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path file(std::string_view name) const { return dir_ / name; }
  void put(std::string_view name, std::string_view text) const { write_file(file(name), text); }
  std::string text_of(std::string_view name) const { return read_file(file(name)); }
  bool has(std::string_view name) const { return std::filesystem::exists(file(name)); }

  // The names in the program directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      out.push_back(path_to_utf8(entry.path().filename()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  TempDir dir_;
};

// A configuration with something in every member, none of it a default.
inline AppConfig sample_config() {
  AppConfig c;
  c.port = 9600;
  c.server_ip = "203.0.113.7";
  c.close_to_tray = false;
  c.cloud_mode = true;
  c.auto_start_with_windows = true;
  c.minimize_tip_shown = true;
  c.api_base = "https://example.test/api/api.php";
  c.cloud_base = "https://example.test/files";
  c.address_services = {"http://127.0.0.1:1/ip", "https://ip.example.test/"};
  c.access_log_days = 7;
  c.list_token = "token-秘密-0123";
  c.cloud_username = "操作员";
  c.token_expire_at = 1893456000;
  c.cloud_map["servers.txt"] = {17, "abc123", "fp-1", 1700000000};
  c.cloud_map["子目录/列表.txt"] = {18446744073709551615ull, "s\"q\\", "", 0};
  c.remote_cache.push_back({17, "servers.txt", "abc123", 120, 5, 1700000001, 0});
  c.remote_cache.push_back({99, "云端.txt", "zz", 0, 0, 0, 1800000000});
  c.visit_counts["servers.txt"] = 3;
  c.visit_counts["site:blog/"] = 18446744073709551615ull;
  c.sites.push_back({"blog", 9601, PortMode::Auto, true});
  c.sites.push_back({"商店", 9700, PortMode::Manual, false});
  return c;
}

}  // namespace qlws::test
