// The client over TLS against the local servers of the CTest fixture
// (tests/fixtures/tls_server.py): a certificate from the trusted test CA is
// accepted; a self-signed one and one for another name are refused.
#include <gtest/gtest.h>

#include "platform/https_client.hpp"
#include "support/fake_http_server.hpp"
#include "support/tls_fixture.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::TlsFixture;

// The fixture data and the trusted CA are static, so they are set up once and shared by the tests
// of this suite. Each test receives them ready, or is skipped or failed in SetUp before its body
// runs.
class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = test::load_tls_fixture();
    // The CA is built from the fixture, so trust_ stays null when no fixture could be loaded.
    if (fixture_) trust_ = std::make_unique<test::TrustedTestCa>(*fixture_);
  }
  // Gives up the CA object when the suite ends instead of leaving it to static destruction at
  // program exit.
  static void TearDownTestSuite() { trust_.reset(); }

  void SetUp() override {
    // This check has to come first: GTEST_SKIP returns from SetUp, so the next line never
    // dereferences a null trust_. Without the fixture the tests are skipped, but a CA that cannot
    // be trusted is a failure.
    if (!fixture_) GTEST_SKIP() << "run through ctest: the TLS servers are a CTest fixture";
    ASSERT_TRUE(trust_->ok()) << "the test CA could not be trusted";
  }

  // Builds a request with a ten-second limit and leaves the other fields at their defaults; tests
  // change the method, body or redirect policy afterwards.
  static HttpRequest get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    r.time_limit = 10s;
    return r;
  }

  static inline std::optional<TlsFixture> fixture_;
  static inline std::unique_ptr<test::TrustedTestCa> trust_;
};

TEST_F(TlsTest, TrustedCertificateIsAccepted) {
  // The same server is asked by address and by name, so its certificate has to verify for both.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    const auto r = http_fetch(get(TlsFixture::url(fixture_->trusted, "/hello", host)));
    ASSERT_TRUE(r) << host << ": " << r.error().text;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello over tls");
  }
}

TEST_F(TlsTest, PostOverTls) {
  HttpRequest request = get(TlsFixture::url(fixture_->trusted, "/echo"));
  request.method = HttpMethod::post;
  request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  // The body holds non-ASCII text, so the comparison with the echo shows that its bytes pass
  // through unchanged in both directions.
  request.body = "{\"name\":\"列表\"}";
  const auto r = http_fetch(request);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->body, request.body);
}

TEST_F(TlsTest, CertificatesThatDoNotVerifyAreRefused) {
  struct Case {
    const char* what;
    std::uint16_t port;
  } cases[] = {
      {"self-signed", fixture_->self_signed},
      {"issued for another name", fixture_->wrong_name},
  };
  for (const auto& c : cases) {
    // The path is the one that succeeds on the trusted port, so the refusal comes from the
    // certificate and not from the request.
    const auto r = http_fetch(get(TlsFixture::url(c.port, "/hello")));
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, HttpFailureKind::certificate) << c.what << ": " << r.error().text;
    // The message opens with the bare host, without scheme or port.
    EXPECT_TRUE(r.error().text.starts_with("127.0.0.1 的服务器证书未通过验证")) << r.error().text;
  }
}

TEST_F(TlsTest, StatusFailureTextOverTls) {
  const std::string url = TlsFixture::url(fixture_->trusted, "/status/502");
  const auto r = http_fetch(get(url));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailureKind::status);
  EXPECT_EQ(r.error().text, url + " 返回 HTTP 502");
}

// The two policies that keep to https: one also to the same host, the other
// to any host; neither follows a redirect down to plain http.
TEST_F(TlsTest, RedirectPoliciesThatKeepToHttps) {
  // A plain http server beside the TLS one lets redirects run both ways: /up and /away lead from
  // http to https, and the address in down leads from https back to http.
  test::FakeHttpServer plain;
  const std::string secure_same_host = TlsFixture::url(fixture_->trusted, "/hello");
  const std::string secure_other_host = TlsFixture::url(fixture_->trusted, "/hello", "localhost");
  plain.answer("/up", test::redirect_to(secure_same_host));
  plain.answer("/away", test::redirect_to(secure_other_host));
  const std::string down =
      TlsFixture::url(fixture_->trusted, "/redirect?to=" + plain.url("/end"));
  plain.answer("/end", test::FakeResponse{200, "plain end"});

  struct Case {
    std::string url;
    RedirectPolicy policy;
    const char* body;  // nullptr: the redirect is refused
  } cases[] = {
      {plain.url("/up"), RedirectPolicy::same_host_https, "hello over tls"},
      {plain.url("/up"), RedirectPolicy::https_only, "hello over tls"},
      {plain.url("/away"), RedirectPolicy::same_host_https, nullptr},
      {plain.url("/away"), RedirectPolicy::https_only, "hello over tls"},
      {down, RedirectPolicy::same_host_https, nullptr},
      {down, RedirectPolicy::https_only, nullptr},
  };
  for (const auto& c : cases) {
    HttpRequest request = get(c.url);
    request.redirects = c.policy;
    const auto r = http_fetch(request);
    if (c.body != nullptr) {
      ASSERT_TRUE(r) << c.url << ": " << r.error().text;
      EXPECT_EQ(r->body, c.body) << c.url;
    } else {
      ASSERT_FALSE(r) << c.url;
      // A refused redirect is reported as its own failure kind, not as an HTTP status failure.
      EXPECT_EQ(r.error().kind, HttpFailureKind::redirect) << c.url << ": " << r.error().text;
    }
  }
  // The plain server's /end was never asked: the downgrade was refused.
  for (const auto& received : plain.requests()) EXPECT_NE(received.target, "/end");

  // This must stay after the check of plain.requests(), because the default policy does reach
  // /end. It also proves that the downgrade redirect works, so the refusals above come from the
  // policies.
  HttpRequest follow = get(down);
  const auto downgraded = http_fetch(follow);  // the default policy follows it
  ASSERT_TRUE(downgraded) << downgraded.error().text;
  EXPECT_EQ(downgraded->body, "plain end");
}

}  // namespace
}  // namespace qlws
