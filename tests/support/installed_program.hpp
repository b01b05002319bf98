// A program under test installed as an operator would: a copy in a directory
// of its own, beside a config.json that never waits for the public address (a
// stored server IP and an address service that nothing answers).
#pragma once

#include <filesystem>
#include <string_view>

#include "settings/app_config.hpp"
#include "support/child_process.hpp"

namespace qlws::test {

// The server IP stored in an installed program's config.json.
inline constexpr std::string_view kInstalledServerIp = "198.51.100.7";

// Copies `built` into `dir` and saves `config` there, its stored address and
// address services filled in. Returns the copy's path; a config.json that
// cannot be saved fails the test.
std::filesystem::path install_program(const std::filesystem::path& built, const std::filesystem::path& dir,
                                      AppConfig config);

// What keeps the program's token key under `dir` on Linux.
ChildProcess::Environment token_key_under(const std::filesystem::path& dir);

}  // namespace qlws::test
