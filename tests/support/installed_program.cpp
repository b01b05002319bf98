/*
 * Lays out a program and its config.json in one directory, and supplies the environment that moves
 * its configuration directory there too.
 */
#include "support/installed_program.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/paths.hpp"
#include "support/address_services.hpp"

namespace qlws::test {

std::filesystem::path install_program(const std::filesystem::path& built, const std::filesystem::path& dir,
                                      AppConfig config) {
  const std::filesystem::path program = dir / built.filename();
  // Throws if a file of that name already exists in dir.
  std::filesystem::copy_file(built, program);
  // Overwrites whatever the caller put in these two fields; the other settings are saved as given.
  config.server_ip = kInstalledServerIp;
  config.address_services = {std::string(kSilentAddressService)};
  if (const Status saved = save_config(config, dir); !saved) ADD_FAILURE() << "config.json: " << saved.error();
  return program;
}

ChildProcess::Environment token_key_under(const std::filesystem::path& dir) {
  return {{"XDG_CONFIG_HOME", path_to_utf8(dir / "config-home")}};
}

}  // namespace qlws::test
