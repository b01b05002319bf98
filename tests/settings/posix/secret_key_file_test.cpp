// The Linux token key: where it lives, who may read it, and what happens to a
// save when it cannot be used.
#include <sys/stat.h>

#include <cstdlib>

#include "settings/config_fixture.hpp"
#include "settings/stored_token.hpp"
#include "platform/secret_store.hpp"
#include "support/posix/scoped_environment.hpp"

namespace qlws::test {
namespace {

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Points the key at a directory of this test and puts the suite's back after.
class SecretKeyFile : public ConfigDirTest {
 protected:
  void SetUp() override {
    saved_ = secret_key_path().parent_path();
    set_secret_key_directory(key_dir());
  }
  void TearDown() override {
    set_secret_key_directory(saved_);
    set_secret_warning_handler(nullptr);
    reset_secret_warning_for_testing();
  }
  std::filesystem::path key_dir() const { return file("home/.config/quorlo_list_web_server"); }
  std::filesystem::path key_file() const { return key_dir() / "token.key"; }

 private:
  std::filesystem::path saved_;
};

TEST_F(SecretKeyFile, IsCreatedPrivateOnFirstUse) {
  ASSERT_TRUE(protect_secret("t"));
  EXPECT_EQ(mode_of(key_dir()), 0700u);
  EXPECT_EQ(mode_of(key_file()), 0600u);
  EXPECT_EQ(std::filesystem::file_size(key_file()), 32u);
  const std::string key = text_of("home/.config/quorlo_list_web_server/token.key");
  ASSERT_TRUE(protect_secret("t"));
  EXPECT_EQ(text_of("home/.config/quorlo_list_web_server/token.key"), key);
}

TEST_F(SecretKeyFile, AnotherKeyCannotOpenTheValue) {
  const auto stored = protect_secret("t");
  ASSERT_TRUE(stored);
  std::filesystem::remove(key_file());
  ASSERT_TRUE(protect_secret("u"));  // makes a new key
  EXPECT_EQ(unprotect_secret(*stored), std::nullopt);
}

TEST_F(SecretKeyFile, KeyThatOthersCanAccessIsRefused) {
  const auto stored = protect_secret("t");
  ASSERT_TRUE(stored);
  for (const auto mode : {0640, 0604, 0620, 0602}) {
    ::chmod(key_file().c_str(), static_cast<mode_t>(mode));
    const auto again = protect_secret("t");
    ASSERT_FALSE(again) << std::oct << mode;
    EXPECT_NE(again.error().find("token.key"), std::string::npos) << again.error();
    EXPECT_EQ(unprotect_secret(*stored), std::nullopt) << std::oct << mode;
  }
}

TEST_F(SecretKeyFile, MissingKeyIsNotCreatedJustToRead) {
  EXPECT_EQ(unprotect_secret(std::string(kAesGcmSecretPrefix) + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
            std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(key_file()));
}

// Without a usable key the token is not written at all (the session lasts for
// this run), and the operator is warned once.
TEST_F(SecretKeyFile, UnusableKeyWritesNoTokenAndWarnsOnce) {
  put("home/.config/quorlo_list_web_server/token.key", std::string(32, 'k'));
  ::chmod(key_file().c_str(), 0644);
  std::vector<std::string> warnings;
  set_secret_warning_handler([&](const std::string& w) { warnings.push_back(w); });
  AppConfig c;
  c.cloud_mode = true;
  c.list_token = "clear-token-value";
  ASSERT_TRUE(save_config(c, dir()));
  ASSERT_TRUE(save_config(c, dir()));
  const std::string text = text_of("config.json");
  EXPECT_EQ(text.find("clear-token-value"), std::string::npos);
  EXPECT_NE(text.find("\"list_token\": \"\""), std::string::npos);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with(
      "无法保护云端登录令牌，令牌未写入配置文件（仅本次运行有效）：无法读取密钥文件 "))
      << warnings[0];
  const AppConfig loaded = load_config(dir());
  EXPECT_TRUE(loaded.cloud_mode);
  EXPECT_EQ(loaded.list_token, "");
}

// A key that cannot be read for a while (here: its permissions are wrong
// until the operator fixes them) does not cost the stored login.
TEST_F(SecretKeyFile, KeyUnreadableForAMomentKeepsTheStoredToken) {
  AppConfig c;
  c.cloud_mode = true;
  c.list_token = "session-token";
  ASSERT_TRUE(save_config(c, dir()));
  ::chmod(key_file().c_str(), 0644);
  const AppConfig working = load_config(dir());
  EXPECT_EQ(working.list_token, "");
  ASSERT_TRUE(update_config_file(dir(), [](AppConfig& file) { file.remote_cache.clear(); }));
  ASSERT_TRUE(save_config(working, dir()));
  ::chmod(key_file().c_str(), 0600);
  EXPECT_EQ(load_config(dir()).list_token, "session-token");
}

// A key file cut short by a crash while it was written never sealed
// anything: it is replaced by a whole new key rather than refused for ever.
TEST_F(SecretKeyFile, ShortKeyLeftByACrashIsReplaced) {
  put("home/.config/quorlo_list_web_server/token.key", "short");
  ::chmod(key_dir().c_str(), 0700);
  ::chmod(key_file().c_str(), 0600);
  const auto stored = protect_secret("t");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(std::filesystem::file_size(key_file()), 32u);
  EXPECT_EQ(mode_of(key_file()), 0600u);
  EXPECT_EQ(unprotect_secret(*stored), "t");
  EXPECT_EQ(names_in(key_dir()), std::vector<std::string>{"token.key"});
}

TEST_F(SecretKeyFile, KeyDirectoryAboveMustBeCreatable) {
  put("home/.config", "a file where the directory should be");
  const auto stored = protect_secret("t");
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().find("(os error "), std::string::npos) << stored.error();
}


TEST_F(SecretKeyFile, DefaultLocationFollowsXdgThenHome) {
  set_secret_key_directory({});
  const std::string base = dir().string();
  {
    ScopedEnvironment xdg("XDG_CONFIG_HOME", (base + "/xdg").c_str());
    EXPECT_EQ(secret_key_path(), dir() / "xdg/quorlo_list_web_server/token.key");
    ASSERT_TRUE(protect_secret("t"));
    EXPECT_EQ(mode_of(dir() / "xdg/quorlo_list_web_server"), 0700u);
  }
  ScopedEnvironment home("HOME", (base + "/home").c_str());
  for (const char* xdg_value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnvironment xdg("XDG_CONFIG_HOME", xdg_value);
    EXPECT_EQ(secret_key_path(), dir() / "home/.config/quorlo_list_web_server/token.key");
  }
}

TEST_F(SecretKeyFile, ReplacedFileKeepsItsPermissions) {
  ASSERT_TRUE(save_config(AppConfig{}, dir()));
  ::chmod(file("config.json").c_str(), 0600);
  ASSERT_TRUE(save_config(AppConfig{}, dir()));
  EXPECT_EQ(mode_of(file("config.json")), 0600u);
}

}  // namespace
}  // namespace qlws::test
