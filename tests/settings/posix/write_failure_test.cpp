// Saves whose new text cannot be written (the file size limit stands in for a
// full disk): whatever was there before stays where it was.
#include <sys/resource.h>

#include <csignal>

#include "settings/config_fixture.hpp"

namespace qlws::test {
namespace {

// Writes beyond `bytes` fail with EFBIG while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

class ConfigWriteFailure : public ConfigDirTest {};

// The new text goes to the disk before the invalid file is moved aside: when
// it cannot be written, the operator's file is still config.json.
TEST_F(ConfigWriteFailure, InvalidFileStaysWhenTheNewTextCannotBeWritten) {
  const std::string broken = R"({"port": 9600,})";
  put("config.json", broken);
  Status saved;
  {
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok());
    saved = save_config(sample_config(), dir());
  }
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
  EXPECT_EQ(text_of("config.json"), broken);
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

}  // namespace
}  // namespace qlws::test
