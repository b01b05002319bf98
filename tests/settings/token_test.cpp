// The cloud token on disk: protected, never in the clear, and read back only
// by this platform's protection for this user.
#include "settings/config_fixture.hpp"
#include "platform/secret_store.hpp"
#include "platform/secret_text.hpp"

namespace qlws::test {
namespace {

class StoredToken : public ConfigDirTest {
 protected:
  // The list_token member as written in config.json.
  std::string stored_member() const {
    const std::string text = text_of("config.json");
    const std::string key = "\"list_token\": \"";
    const auto start = text.find(key);
    if (start == std::string::npos) return "<missing>";
    const auto end = text.find('"', start + key.size());
    return text.substr(start + key.size(), end - start - key.size());
  }
  void save_token(const std::string& token) const {
    AppConfig c;
    c.cloud_mode = true;
    c.list_token = token;
    ASSERT_TRUE(save_config(c, dir()));
  }
};

TEST_F(StoredToken, IsWrittenProtectedAndReadBack) {
  const std::string token = "tok-令牌-9f8e7d6c5b4a";
  save_token(token);
  EXPECT_TRUE(stored_member().starts_with(kNativeSecretPrefix)) << stored_member();
  EXPECT_EQ(text_of("config.json").find("tok-"), std::string::npos);
  EXPECT_EQ(load_config(dir()).list_token, token);
}

TEST_F(StoredToken, UnchangedTokenKeepsItsStoredFormAndANewOneReplacesIt) {
  save_token("first");
  const std::string first = stored_member();
  save_token("first");
  EXPECT_EQ(stored_member(), first);
  save_token("second");
  EXPECT_NE(stored_member(), first);
  EXPECT_EQ(load_config(dir()).list_token, "second");
  save_token("");
  EXPECT_EQ(stored_member(), "");
  EXPECT_EQ(load_config(dir()).list_token, "");
}

// Values that this platform cannot open read as logged out.
TEST_F(StoredToken, FormsThatCannotBeOpenedReadAsEmpty) {
  save_token("secret");
  std::string corrupt = stored_member();
  corrupt[corrupt.size() - 3] = corrupt[corrupt.size() - 3] == 'A' ? 'B' : 'A';
#ifdef _WIN32
  const std::string foreign = std::string(kAesGcmSecretPrefix) + base64_encode(std::string(40, 'x'));
#else
  const std::string foreign = std::string(kDpapiSecretPrefix) + base64_encode(std::string(40, 'x'));
#endif
  const std::string cases[] = {corrupt, foreign, std::string(kNativeSecretPrefix) + "!!!!",
                               std::string(kNativeSecretPrefix)};
  for (const auto& stored : cases) {
    put("config.json", R"({"cloud_mode": true, "list_token": ")" + stored + R"("})");
    const AppConfig c = load_config(dir());
    EXPECT_EQ(c.list_token, "") << stored;
    EXPECT_TRUE(c.cloud_mode) << stored;
  }
}

// A protected value that cannot be opened at this moment (here: another
// platform's form; on Linux also a key that cannot be read for a while) is
// kept by every write while the session is on, so the login comes back once
// the key can be read again. Only a logout, which ends the session, clears it.
TEST_F(StoredToken, ValueThatCannotBeOpenedIsKeptUntilTheSessionEnds) {
#ifdef _WIN32
  const std::string unopenable = std::string(kAesGcmSecretPrefix) + base64_encode(std::string(40, 'x'));
#else
  const std::string unopenable = std::string(kDpapiSecretPrefix) + base64_encode(std::string(40, 'x'));
#endif
  put("config.json", R"({"cloud_mode": true, "list_token": ")" + unopenable + R"("})");
  ASSERT_TRUE(update_config_file(dir(), [](AppConfig& c) { c.cloud_map["a.txt"] = {1, "s", "", 0}; }));
  EXPECT_EQ(stored_member(), unopenable);
  AppConfig working = load_config(dir());
  ASSERT_EQ(working.list_token, "");
  working.port = 9700;
  ASSERT_TRUE(save_config(working, dir()));
  EXPECT_EQ(stored_member(), unopenable);
  working.clear_cloud_login();
  ASSERT_TRUE(save_config(working, dir()));
  EXPECT_EQ(stored_member(), "");
}

// Older versions wrote the token in the clear: it is taken as it is, and the
// next save writes it protected.
TEST_F(StoredToken, PlainTokenOfOlderFilesIsAcceptedAndProtectedOnSave) {
  put("config.json", R"({"cloud_mode": true, "list_token": "plain-0123"})");
  AppConfig c = load_config(dir());
  EXPECT_EQ(c.list_token, "plain-0123");
  ASSERT_TRUE(save_config(c, dir()));
  EXPECT_EQ(text_of("config.json").find("plain-0123"), std::string::npos);
  EXPECT_EQ(load_config(dir()).list_token, "plain-0123");
}

TEST(SecretStore, RoundTripAndOnlyOwnForm) {
  const std::string clear = std::string("bytes\0with nul 和中文", 23);
  const auto stored = protect_secret(clear);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_TRUE(stored->starts_with(kNativeSecretPrefix));
  EXPECT_TRUE(is_protected_secret(*stored));
  EXPECT_EQ(unprotect_secret(*stored), clear);
  EXPECT_EQ(unprotect_secret("plain"), std::nullopt);
  EXPECT_FALSE(is_protected_secret("plain"));
}

TEST(SecretText, Base64) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
  for (const char* bad : {"Zg=", "Zh==", "Zm9=", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Z===", "Zm 9"}) {
    EXPECT_EQ(base64_decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace qlws::test
