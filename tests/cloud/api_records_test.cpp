// Strict reading of the service's answer records: what is accepted, and the
// parser's message for what is not.
#include <gtest/gtest.h>

#include "cloud/client/api_records.hpp"

namespace qlws {
namespace {

// Whitespace around the one object is accepted. Only `success` has to be there: an absent `data`
// reads as null and an absent `message` as the empty string, so callers can use both fields
// without asking whether they came.
TEST(ParseEnvelope, AcceptsTheDocumentedShapes) {
  auto e = parse_envelope(" \n{\"success\":true}\t ");
  ASSERT_TRUE(e) << e.error();
  EXPECT_TRUE(e->success);
  EXPECT_TRUE(e->data.is_null());
  EXPECT_EQ(e->message, "");

  // Unknown members are ignored, also when one occurs twice.
  e = parse_envelope(R"({"success":false,"message":"不行","data":[1,{"a":1,"a":2}],"more":null,"more":1})");
  ASSERT_TRUE(e) << e.error();
  EXPECT_FALSE(e->success);
  EXPECT_EQ(e->message, "不行");
  // Both elements survive, the number 1 and the object. The repeated `a` sits below the envelope's
  // own members, so it does not count as a duplicate field the way a second `success` or `data`
  // does.
  EXPECT_EQ(e->data.size(), 2u);
}

TEST(ParseEnvelope, RefusesEverythingElseWithTheParserMessage) {
  struct Case {
    const char* body;
    // Searched for anywhere in the error, so a case fixes only the words that matter and leaves
    // the rest of the parser's text open.
    const char* message_part;
  } cases[] = {
      {"", "syntax error"},
      {"{\"success\":true} x", "syntax error"},
      {"{\"success\":true}{}", "syntax error"},
      {"[]", "invalid type: an array, expected struct ApiEnvelope"},
      {"null", "invalid type: null, expected struct ApiEnvelope"},
      {R"({"message":"m"})", "missing field `success`"},
      {R"({"success":"true"})", "invalid type: a string, expected a boolean at `success`"},
      {R"({"success":1})", "invalid type: an unsigned integer, expected a boolean at `success`"},
      {R"({"success":false,"message":null})", "invalid type: null, expected a string at `message`"},
      {R"({"success":false,"message":7})", "expected a string at `message`"},
      {R"({"success":true,"success":false})", "duplicate field `success`"},
      {R"({"data":1,"success":true,"data":2})", "duplicate field `data`"},
  };
  for (const auto& c : cases) {
    const auto e = parse_envelope(c.body);
    ASSERT_FALSE(e) << c.body;
    EXPECT_NE(e.error().find(c.message_part), std::string::npos) << c.body << " → " << e.error();
    // The JSON library opens its exception texts with this tag. It has to be stripped, because the
    // parser's words become part of the failure texts of the calls.
    EXPECT_FALSE(e.error().starts_with("[json.exception")) << e.error();
  }
}

// Gives the readers below the bare `data` value, without an envelope around it.
CloudJson json(const char* text) { return CloudJson::parse(text); }

// Only `token` is required. An absent optional member becomes "" or 0, but one that is present
// with null, a negative number, a fraction or a quoted number refuses the whole record instead of
// falling back to the default.
TEST(ReadLoginData, OptionalMembersDefaultButNeverTakeAWrongType) {
  auto d = read_login_data(json(R"({"token":"t"})"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->token, "t");
  EXPECT_EQ(d->cloud_base, "");
  EXPECT_EQ(d->username, "");
  EXPECT_EQ(d->expire_at, 0u);

  d = read_login_data(json(R"({"token":"t","username":"u","cloud_base":"https://c/f","expire_at":5,"x":[]})"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->username, "u");
  EXPECT_EQ(d->cloud_base, "https://c/f");
  EXPECT_EQ(d->expire_at, 5u);

  for (const char* bad : {R"({"username":"u"})", R"({"token":null})", R"({"token":"t","cloud_base":null})",
                          R"({"token":"t","expire_at":-1})", R"({"token":"t","expire_at":1.5})",
                          R"({"token":"t","expire_at":"5"})", "null", "[]"}) {
    EXPECT_FALSE(read_login_data(json(bad))) << bad;
  }
  EXPECT_EQ(read_login_data(json("null")).error(), "invalid type: null, expected struct LoginData");
  EXPECT_EQ(read_login_data(json("{}")).error(), "missing field `token`");
}

// `cloud_url` may be absent, yet null in its place is refused. The id must be an unsigned number:
// neither "9" in quotes nor -9 is converted.
TEST(ReadUpsertData, NeedsIdAndSuffix) {
  auto d = read_upsert_data(json(R"({"id":9,"access_suffix":"s"})"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->id, 9u);
  EXPECT_EQ(d->access_suffix, "s");
  EXPECT_EQ(d->cloud_url, "");
  for (const char* bad : {R"({"access_suffix":"s"})", R"({"id":9})", R"({"id":"9","access_suffix":"s"})",
                          R"({"id":9,"access_suffix":"s","cloud_url":null})", R"({"id":-9,"access_suffix":"s"})"}) {
    EXPECT_FALSE(read_upsert_data(json(bad))) << bad;
  }
}

// The expiry 18446744073709551615 is the largest 64-bit unsigned value and must arrive exactly;
// one more, ending in 616, is refused rather than wrapped or rounded. Without the four numeric
// members after the suffix, each of them reads as 0.
TEST(ReadMineItem, AllSevenMembersAndTheirLimits) {
  auto d = read_mine_item(json(
      R"({"id":1,"name":"a.txt","access_suffix":"s","file_size":2,"visit_count":3,"updated_at":4,"expire_at":18446744073709551615})"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(*d, (MineItem{1, "a.txt", "s", 2, 3, 4, 18446744073709551615ull}));
  d = read_mine_item(json(R"({"id":1,"name":"a.txt","access_suffix":"s"})"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(*d, (MineItem{1, "a.txt", "s", 0, 0, 0, 0}));
  for (const char* bad : {R"({"id":1,"access_suffix":"s"})", R"({"id":1,"name":"a","access_suffix":"s","file_size":-1})",
                          R"({"id":1,"name":"a","access_suffix":"s","expire_at":18446744073709551616})",
                          R"({"id":1,"name":"a","access_suffix":"s","visit_count":null})"}) {
    EXPECT_FALSE(read_mine_item(json(bad))) << bad;
  }
}

}  // namespace
}  // namespace qlws
