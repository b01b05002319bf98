// The session token never reaches a failure text: not through the service's
// message, the excerpt of an unreadable answer, a parser's message or the
// HTTP client's own text. Both the token sent and a token an answer carries
// contain "SECRET", and no failure text of any call may contain that word.
#include <gtest/gtest.h>

#include <string>

#include "cloud/client/api_records.hpp"
#include "cloud/client/cloud_actions.hpp"
#include "cloud/client/secret_redaction.hpp"
#include "support/fake_http_server.hpp"

namespace qlws {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;

constexpr const char* kPath = "/api/api.php";
constexpr std::string_view kSentToken = "tok-SECRET-0123456789";
constexpr std::string_view kNewToken = "NEW-SECRET-987";

std::string failure_of(std::string_view action, const CloudSettings& s) {
  auto text = [](const auto& r) { return r ? std::string() : r.error(); };
  if (action == "list_login") return text(list_login(s, "u", "p"));
  if (action == "list_logout") return text(list_logout(s));
  if (action == "list_create") return text(list_create(s, "a.txt", "x"));
  if (action == "list_update") return text(list_update(s, 1, "a.txt", "x"));
  if (action == "list_delete") return text(list_delete(s, 1));
  if (action == "list_mine") return text(fetch_mine(s));
  return text(list_get_content(s, 1));
}

TEST(CloudSecrets, NoFailureTextCarriesAToken) {
  FakeHttpServer server;
  const CloudSettings settings{server.url(kPath), server.url("/files"), std::string(kSentToken)};
  const std::string sent(kSentToken), fresh(kNewToken);
  const FakeResponse answers[] = {
      {200, R"({"success":false,"message":"令牌 )" + sent + R"( 无效"})"},
      {200, R"({"success":false,"message":"新令牌 )" + fresh + R"(","data":{"token":")" + fresh + R"("}})"},
      {200, R"({"success":true,"message":null,"data":{"token":")" + fresh + R"("}})"},
      {200, R"({"success":true,"data":{"token":")" + fresh + R"(","expire_at":-1}})"},
      // The tokens straddle the 180th character of the excerpt.
      {200, std::string(170, 'x') + sent + " 其余"},
      {200, std::string(165, 'y') + R"({"data":{"token":")" + fresh},
      // An unterminated string: the parser quotes what it last read.
      {200, R"({"success":")" + sent},
      {200, R"({"success":true,"data":{"token":")" + fresh},
      {500, R"({"success":false,"message":")" + sent + R"("})"},
      test::redirect_to("http://127.0.0.1:1/?t=" + sent),
  };
  std::size_t failures = 0;
  for (const auto& response : answers) {
    server.answer(kPath, response);
    for (const char* action : {"list_login", "list_logout", "list_create", "list_update", "list_delete",
                               "list_mine", "list_get"}) {
      const std::string text = failure_of(action, settings);
      if (!text.empty()) ++failures;
      EXPECT_EQ(text.find("SECRET"), std::string::npos) << action << " → " << text;
    }
  }
  // Most of these answers are failures for every action; an all-success run proves nothing.
  EXPECT_GT(failures, 50u);
}

TEST(CloudSecrets, TheParserWouldQuoteTheTokenWithoutTheRedaction) {
  // Guards the case above: an unterminated string is quoted by the parser.
  const auto parsed = parse_envelope(R"({"success":")" + std::string(kSentToken));
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().find("SECRET"), std::string::npos) << parsed.error();
}

TEST(CloudSecrets, ServiceMessagesKeepTheirWordsAroundTheToken) {
  FakeHttpServer server;
  const CloudSettings settings{server.url(kPath), server.url("/files"), std::string(kSentToken)};
  server.answer(kPath, FakeResponse{200, R"({"success":false,"message":"令牌 )" + std::string(kSentToken) + R"( 无效"})"});
  EXPECT_EQ(failure_of("list_delete", settings), "令牌 *** 无效");
}

TEST(Redact, HidesEveryOccurrenceAndFindsTokenMembers) {
  const std::string secrets[] = {"ab", "abcd", ""};
  EXPECT_EQ(redact("xabcdyabz", secrets), "x***y***z");
  EXPECT_EQ(token_values_in(R"({"token" : "t1","a":{"token":"t\"2"},"token":5,"x":"token"} "token":"cut)"),
            (std::vector<std::string>{"t1", R"(t\"2)", "cut"}));
}

}  // namespace
}  // namespace qlws
