// A login whose token cannot be protected on this machine (the key file is
// unusable) tells the operator that it will not survive a restart.
#include <sys/stat.h>

#include "app/cloud_app_fixture.hpp"
#include "settings/stored_token.hpp"
#include "platform/secret_store.hpp"

namespace qlws::test {
namespace {

class TokenWarning : public CloudAppTest {
 protected:
  void SetUp() override {
    saved_ = secret_key_path().parent_path();
    set_secret_key_directory(keys_.path());
    write_file(keys_.path() / "token.key", std::string(32, 'k'));
    ::chmod((keys_.path() / "token.key").c_str(), 0644);  // others could read it: refused
    reset_secret_warning_for_testing();
  }
  void TearDown() override {
    set_secret_key_directory(saved_);
    reset_secret_warning_for_testing();
  }

 private:
  TempDir keys_;
  std::filesystem::path saved_;
};

TEST_F(TokenWarning, LoginThatCannotBeStoredIsReported) {
  App& app = make_app(cloud_config(false));
  app.apply_login(LoginSucceeded{cloud_.issue_token(), std::string(kUser), cloud_.cloud_base(), 0});
  ASSERT_TRUE(tick_until_line("云端同步完成"));
  EXPECT_TRUE(has_line_starting("[警告] 无法保护云端登录令牌，令牌未写入配置文件（仅本次运行有效）：无法读取密钥文件 "));
  EXPECT_TRUE(stored_config().cloud_mode);
  EXPECT_EQ(stored_config().list_token, "");
  EXPECT_TRUE(app.logged_in());  // for this run
}

}  // namespace
}  // namespace qlws::test
