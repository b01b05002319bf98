// Every test of this program keeps the token key in a directory of its own,
// never in the user's real configuration directory.
#include <gtest/gtest.h>

#include <memory>

#include "platform/secret_store.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

class PrivateKeyDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    set_secret_key_directory(dir_->path() / "key");
  }
  void TearDown() override {
    set_secret_key_directory({});
    dir_.reset();
  }

 private:
  std::unique_ptr<TempDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateKeyDirectory =
    ::testing::AddGlobalTestEnvironment(new PrivateKeyDirectory);

}  // namespace
}  // namespace qlws::test
