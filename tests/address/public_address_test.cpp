// Public address rules, and discovery against local fake services.
#include <gtest/gtest.h>

#include "main/address/public_address.hpp"
#include "support/fake_http_server.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;

TEST(DottedQuad, ParsesOnlyThePlainForm) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"1.2.3.4", true},       {"0.0.0.0", true},      {"255.255.255.255", true},
      {"8.8.8.8", true},       {"1.2.3", false},       {"1.2.3.4.5", false},
      {"1.2.3.256", false},    {"01.2.3.4", false},    {"1.2.3.00", false},
      {"1.2.3.4:80", false},   {" 1.2.3.4", false},    {"1.2.3.4\n", false},
      {"1..3.4", false},       {"1.2.3.", false},      {"+1.2.3.4", false},
      {"1.2.3.4a", false},     {"", false},            {"1000.2.3.4", false},
      {"\xEF\xBC\x91.2.3.4", false},  // a full-width digit
  };
  for (const auto& c : cases) {
    const auto parsed = parse_dotted_quad(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    // Refused texts hold no value to format, and a case that wrongly failed to parse has already
    // been reported above.
    if (parsed) {
      EXPECT_EQ(format_dotted_quad(*parsed), c.text);
    }
  }
}

TEST(DottedQuad, PublicRanges) {
  struct Case {
    const char* address;
    bool is_public;
  } cases[] = {
      {"0.255.255.255", false},   {"1.0.0.0", true},
      {"9.255.255.255", true},    {"10.0.0.0", false},        {"10.255.255.255", false},
      {"11.0.0.0", true},         {"100.63.255.255", true},   {"100.64.0.0", false},
      {"100.127.255.255", false}, {"100.128.0.0", true},      {"127.0.0.1", false},
      {"169.254.1.1", false},     {"169.255.0.0", true},      {"172.15.255.255", true},
      {"172.16.0.0", false},      {"172.31.255.255", false},  {"172.32.0.0", true},
      {"192.0.0.1", false},       {"192.0.1.1", true},        {"192.0.2.1", false},
      {"192.88.99.1", false},     {"192.88.98.1", true},      {"192.168.1.10", false},
      {"192.169.0.0", true},      {"198.17.255.255", true},   {"198.18.0.0", false},
      {"198.19.255.255", false},  {"198.20.0.0", true},       {"198.51.100.7", false},
      {"198.51.101.7", true},     {"203.0.113.7", false},     {"203.0.114.7", true},
      {"223.255.255.255", true},  {"224.0.0.1", false},       {"239.255.255.255", false},
      {"240.0.0.1", false},       {"255.255.255.255", false}, {"8.8.8.8", true},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_dotted_quad(c.address);
    // Stops the test here, because the next line dereferences the parsed value.
    ASSERT_TRUE(parsed) << c.address;
    EXPECT_EQ(is_public_ipv4(*parsed), c.is_public) << c.address;
  }
}

TEST(TypedAddress, AcceptsAnyUsableAddressWithoutPort) {
  struct Case {
    const char* typed;
    const char* result;  // nullptr: refused
  } cases[] = {
      {"192.168.1.10", "192.168.1.10"},
      {"127.0.0.1", "127.0.0.1"},
      {"  8.8.4.4 ", "8.8.4.4"},
      {"240.0.0.1", "240.0.0.1"},
      {"223.1.1.1", "223.1.1.1"},
      {"224.0.0.1", nullptr},
      {"239.1.1.1", nullptr},
      {"0.0.0.0", nullptr},
      {"255.255.255.255", nullptr},
      {"1.2.3", nullptr},
      {"1.2.3.4:8080", nullptr},
      {"", nullptr},
      {"010.0.0.1", nullptr},
  };
  for (const auto& c : cases) {
    const auto result = validate_typed_server_address(c.typed);
    // The null case has to be split off first, since building a std::string from a null pointer is
    // undefined.
    if (c.result == nullptr) {
      EXPECT_FALSE(result) << c.typed;
    } else {
      EXPECT_EQ(result, std::optional<std::string>(c.result)) << c.typed;
    }
  }
}

// Three fake services on one server, asked in order.
class DiscoveryTest : public ::testing::Test {
 protected:
  // The services are passed as string views into urls_, so the member keeps the URL texts alive
  // for the whole call. The order of the array is the order in which the tests expect the services
  // to be asked.
  std::optional<std::string> discover(std::chrono::milliseconds limit = 4s) {
    urls_ = {server_.url("/one"), server_.url("/ip"), server_.url("/three")};
    const std::string_view services[] = {urls_[0], urls_[1], urls_[2]};
    return discover_public_address(services, limit);
  }
  // Paths in the order the server recorded them, which shows both who was asked and who was not.
  std::vector<std::string> asked() const {
    std::vector<std::string> paths;
    for (const auto& r : server_.requests()) paths.push_back(r.target);
    return paths;
  }

  FakeHttpServer server_;
  std::vector<std::string> urls_;
};

TEST_F(DiscoveryTest, FirstUsableAnswerWins) {
  server_.answer("/one", FakeResponse{200, "203.0.113.7\n"});  // documentation range
  server_.answer("/ip", FakeResponse{200, " \t8.8.8.8\r\n"});
  server_.answer("/three", FakeResponse{200, "1.1.1.1"});
  EXPECT_EQ(discover(), "8.8.8.8");
  EXPECT_EQ(asked(), (std::vector<std::string>{"/one", "/ip"}));
}

// The two error statuses carry a valid public address in the body, so nothing but the status can
// rule them out. The other cases have status 200 and fail on their text or on the address range.
TEST_F(DiscoveryTest, UnusableAnswersAreSkipped) {
  struct Case {
    const char* what;
    FakeResponse first;
  } cases[] = {
      {"port suffix", {200, "1.2.3.4:80"}},
      {"leading zero", {200, "8.08.8.8"}},
      {"error status", {500, "8.8.8.8"}},
      {"not found", {404, "8.8.8.8"}},
      {"private", {200, "192.168.0.1"}},
      {"not UTF-8", {200, "8.8.8.8\xFF"}},
      {"a page", {200, "<html>8.8.8.8</html>"}},
      {"empty", {200, ""}},
  };
  for (const auto& c : cases) {
    server_.answer("/one", c.first);
    server_.answer("/ip", FakeResponse{200, "9.9.9.9\n"});
    EXPECT_EQ(discover(), "9.9.9.9") << c.what;
  }
}

TEST_F(DiscoveryTest, OnlyTheFirst256BytesCount) {
  server_.answer("/one", FakeResponse{200, std::string(256, ' ') + "8.8.8.8"});
  server_.answer("/ip", FakeResponse{200, std::string(249, ' ') + "8.8.4.4"});  // ends at byte 256
  EXPECT_EQ(discover(), "8.8.4.4");
}

// The silent service uses up the full second and /ip still gets its turn, so the limit cannot be
// one budget shared by all the services.
TEST_F(DiscoveryTest, ServiceThatNeverAnswersIsLeftAfterTheLimit) {
  FakeResponse silent;
  silent.never_answer = true;
  server_.answer("/one", silent);
  server_.answer("/ip", FakeResponse{200, "8.8.8.8"});
  EXPECT_EQ(discover(1s), "8.8.8.8");
}

TEST_F(DiscoveryTest, FollowsRedirects) {
  server_.answer("/one", test::redirect_to("/real"));
  server_.answer("/real", FakeResponse{200, "8.8.8.8"});
  EXPECT_EQ(discover(), "8.8.8.8");
}

// The three failures differ in kind: an error status, a private address and text that is no
// address. The list of asked paths also shows that a failed service is not tried a second time
// within one call.
TEST_F(DiscoveryTest, NothingWhenAllFail) {
  server_.answer("/one", FakeResponse{503, ""});
  server_.answer("/ip", FakeResponse{200, "10.0.0.1"});
  server_.answer("/three", FakeResponse{200, "not an address"});
  EXPECT_EQ(discover(), std::nullopt);
  EXPECT_EQ(asked(), (std::vector<std::string>{"/one", "/ip", "/three"}));
}

TEST_F(DiscoveryTest, SendsNoHeaderOfItsOwn) {
  server_.answer("/one", FakeResponse{200, "8.8.8.8"});
  ASSERT_EQ(discover(), "8.8.8.8");
  const auto received = server_.requests();
  // Must hold before received[0] is read; it also shows that one good answer costs a single
  // request.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_FALSE(received[0].header("User-Agent"));
}

}  // namespace
}  // namespace qlws
