// The update check: the request it sends, and what each answer means, against
// a scripted plain server and the local HTTPS servers of the CTest fixture.
#include <gtest/gtest.h>

#include "common/product.hpp"
#include "main/update/update_check.hpp"
#include "support/fake_http_server.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_fixture.hpp"
#include "update/trusted_roots.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::TlsFixture;

// Starts from the real defaults and replaces what a test must control. The fixed clock makes the
// query predictable: each request ends in t=1700000000 unless a test sets another time.
UpdateCheckSettings settings_for(std::string url, std::int64_t now = 1'700'000'000) {
  UpdateCheckSettings s = default_update_check_settings();
  s.manifest_url = std::move(url);
  s.current_version = "1.9.0";
  s.time_limit = 5s;
  s.unix_seconds = [now] { return now; };
  return s;
}

// For a result of another kind it returns a marker text, so a wrong outcome shows up as a readable
// mismatch.
std::string failure_of(const UpdateCheckResult& r) {
  const auto* f = std::get_if<UpdateCheckFailed>(&r);
  return f != nullptr ? f->message : "(not a failure)";
}

TEST(UpdateCheckTest, DefaultsAreTheMakersManifestAndThisVersion) {
  const UpdateCheckSettings s = default_update_check_settings();
  EXPECT_EQ(s.manifest_url, "https://" + std::string(kMakerHost) + "/list-server/update.json");
  EXPECT_EQ(s.current_version, "1.9.0");
  EXPECT_EQ(s.time_limit, 12s);
  // Asserted before the next line calls it, because calling an empty std::function throws.
  ASSERT_TRUE(s.unix_seconds);
  EXPECT_GT(s.unix_seconds(), 1'600'000'000);
}

TEST(UpdateCheckTest, SendsTheHeadersAndTheTimeQuery) {
  FakeHttpServer server;
  server.answer("/list-server/update.json", FakeResponse{200, R"({"version":"1.9.0"})"});
  std::int64_t now = 1'700'000'000;
  UpdateCheckSettings s = settings_for(server.url("/list-server/update.json"));
  // Captured by reference, so the loop can move the clock between requests without new settings.
  s.unix_seconds = [&now] { return now; };
  // The three values are computed before the first round, so they are 1700000000 twice and then
  // 1700000001, although the body assigns now.
  for (std::int64_t second : {now, now, now + 1}) {
    now = second;
    EXPECT_TRUE(std::holds_alternative<UpToDate>(check_update(s)));
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/list-server/update.json?t=1700000000");
  EXPECT_EQ(requests[1].target, requests[0].target);  // the same second
  EXPECT_EQ(requests[2].target, "/list-server/update.json?t=1700000001");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), user_agent());
  EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");

  // Builds the request without sending it, to check that the time limit of the settings is carried
  // over.
  const HttpRequest request = manifest_request(s, 0);
  EXPECT_EQ(request.url, server.url("/list-server/update.json") + "?t=0");
  EXPECT_EQ(request.time_limit, 5s);
}

TEST(UpdateCheckTest, AnswersAndWhatTheyMean) {
  FakeHttpServer server;
  const std::string asked = server.url("/m") + "?t=1700000000";
  // The body opens a JSON string and goes on without closing it, so only the size limit can end
  // the reading.
  FakeResponse endless{200, R"({"version":"1.9.1","notes":")"};
  endless.endless = true;
  // A failure is compared by its beginning, since the parser's own words may follow. The manifest
  // used for the size limit is 19 bytes long: 65,536 - 19 blanks fill 64 KB exactly and are
  // accepted, while 65,536 - 18 make 65,537 bytes and are refused.
  struct Case {
    const char* what;
    FakeResponse answer;
    std::string outcome;  // "up", "new" or the failure text
  } cases[] = {
      {"same version", {200, R"({"version":"1.9.0"})"}, "up"},
      {"older", {200, R"({"version":"1.8.9","url":"x"})"}, "up"},
      {"newer patch", {200, R"({"version":"1.9.1"})"}, "new"},
      {"newer minor, no url", {200, R"({"version":"V1.10"})"}, "new"},
      {"empty version", {200, R"({"version":"  "})"}, "更新获取失败：版本号为空"},
      {"no version", {200, R"({"notes":"x"})"}, "更新获取失败：解析失败（missing field `version`）"},
      {"null notes",
       {200, R"({"version":"1.9.1","notes":null})"},
       "更新获取失败：解析失败（invalid type: null, expected a string at `notes`）"},
      {"unknown members", {200, R"({"version":"1.9.1","channel":"beta","size":1})"}, "new"},
      {"not JSON, status 203", {203, "<html>hello</html>"}, "更新获取失败：解析失败（"},
      // What comes from outside: at most 64 KB of it, and redirects only to https.
      {"64 KB exactly", {200, R"({"version":"1.9.1"})" + std::string(64 * 1024 - 19, ' ')}, "new"},
      {"longer than 64 KB", {200, R"({"version":"1.9.1"})" + std::string(64 * 1024 - 18, ' ')},
       "更新获取失败：" + asked + " 的应答超过 64 KB，已停止读取"},
      {"without end", endless, "更新获取失败：" + asked + " 的应答超过 64 KB，已停止读取"},
      {"a parser quoting a long string", {200, R"({"version":")" + std::string(60000, '9')},
       "更新获取失败：解析失败（"},
      {"redirected to plain http", test::redirect_to(server.url("/m2")),
       "更新获取失败：" + asked + " 重定向到 " + server.url("/m2") + "，未跟随"},
  };
  // The redirect target offers a valid newer version, so following it would turn the expected
  // failure into an update.
  server.answer("/m2", FakeResponse{200, R"({"version":"1.9.1"})"});
  for (const auto& c : cases) {
    server.answer("/m", c.answer);
    const auto result = check_update(settings_for(server.url("/m")));
    if (c.outcome == "up") {
      ASSERT_TRUE(std::holds_alternative<UpToDate>(result)) << c.what << ": " << failure_of(result);
      // The result carries the running version, also when the manifest named the older 1.8.9.
      EXPECT_EQ(std::get<UpToDate>(result).version, "1.9.0");
    } else if (c.outcome == "new") {
      ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(result)) << c.what << ": "
                                                                   << failure_of(result);
    } else {
      EXPECT_TRUE(failure_of(result).starts_with(c.outcome)) << c.what << ": " << failure_of(result);
      // The parser may quote its input, and one case sends 60,000 digits; the message still has to
      // fit a dialog.
      EXPECT_LT(failure_of(result).size(), 1000u) << c.what;
    }
  }
  for (const auto& r : server.requests()) EXPECT_NE(r.target, "/m2") << "the downgrade was followed";
}

TEST(UpdateCheckTest, ConnectionFailuresCarryTheClientsText) {
  // Nothing listens on this port, so the connection fails without a server being involved.
  const std::uint16_t port = test::unused_loopback_port();
  const auto result = check_update(settings_for("http://127.0.0.1:" + std::to_string(port) + "/m"));
  EXPECT_EQ(failure_of(result), "更新获取失败：无法连接到 127.0.0.1:" + std::to_string(port));
}

class UpdateCheckTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below can use fixture_
    // without checking it.
    if (!test::update_tls_fixture()) {
      GTEST_SKIP() << "run through ctest: the TLS servers are a CTest fixture";
    }
    ASSERT_TRUE(test::tls_trusted()) << "the test CA could not be trusted";
    fixture_ = *test::update_tls_fixture();
  }

  std::string url(std::string_view target) const { return TlsFixture::url(fixture_.trusted, target); }

  TlsFixture fixture_;
};

TEST_F(UpdateCheckTlsTest, ManifestOverHttps) {
  const std::string name = "update-check-manifest.json";
  test::write_file(fixture_.files_dir / name,
                   R"({"version":"1.9.1","url":"https://127.0.0.1/new.exe","notes":"说明"})");
  const auto result = check_update(settings_for(url("/files/" + name)));
  // Removed before the assertions, so a failed one does not leave the file in the directory that
  // the server shares with other tests.
  std::filesystem::remove(fixture_.files_dir / name);
  ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(result)) << failure_of(result);
  const UpdateInfo& info = std::get<UpdateAvailable>(result).info;
  EXPECT_EQ(info.version, "1.9.1");
  EXPECT_EQ(info.url, "https://127.0.0.1/new.exe");
  EXPECT_EQ(info.notes, "说明");
}

TEST_F(UpdateCheckTlsTest, StatusesOverHttps) {
  // 304 is below 400, so its (empty) body is read as the manifest.
  EXPECT_TRUE(failure_of(check_update(settings_for(url("/status/304"))))
                  .starts_with("更新获取失败：解析失败（"));
  // The message quotes the address with its time query, as it was sent.
  EXPECT_EQ(failure_of(check_update(settings_for(url("/status/404")))),
            "更新获取失败：" + url("/status/404?t=1700000000") + " 返回 HTTP 404");
}

TEST_F(UpdateCheckTlsTest, TimeLimitOverHttps) {
  UpdateCheckSettings s = settings_for(url("/stall/4000"));
  // Shorter than the 5 s of settings_for, so that the limit itself ends the request.
  s.time_limit = 1s;
  const auto started = std::chrono::steady_clock::now();
  const auto result = check_update(s);
  // Allows 3.5 s for a limit of 1 s, which leaves room for a busy machine; the steady clock is not
  // moved by changes of the system time.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3500ms);
  EXPECT_EQ(failure_of(result), "更新获取失败：请求 " + url("/stall/4000?t=1700000000") + " 超时")
      << "the failure names the address asked";
}

}  // namespace
}  // namespace qlws
