// The cloud client on the wire, against a scripted loopback server: the
// requests it sends, and how every kind of answer becomes a result or its
// failure text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cloud/client/cloud_actions.hpp"
#include "common/product.hpp"
#include "common/text/outside_text.hpp"
#include "support/fake_http_server.hpp"

namespace qlws {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;

constexpr const char* kPath = "/api/api.php";
// The word SECRET inside lets a test search a failure text for remains of the token, even when
// only a part of it was left.
constexpr const char* kToken = "tok-SECRET-0123456789";

// Takes a string because a character such as 汉 is three bytes in UTF-8, which the fill constructor
// of std::string cannot repeat.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The failure text of one call, or "<ok>" when it succeeded.
using Call = std::function<std::string(const CloudSettings&)>;
// The calls return different value types; reducing each to a string lets one table hold them all.
// An empty failure text stays "" and so remains distinct from "<ok>".
template <class R>
std::string text_of(const R& result) {
  return result ? std::string("<ok>") : result.error();
}

// Each test gets its own fixture and with it a new server, so the recorded requests are those of
// that test alone and can be counted and indexed from 0.
class CloudProtocol : public ::testing::Test {
 protected:
  CloudSettings settings() const { return {server_.url(kPath), server_.url("/files"), kToken}; }
  // All actions share this path and differ only in the query, so one answer serves whichever
  // action is called. It stays in place for further requests until the next call of `answer`
  // replaces it.
  void answer(std::string body, int status = 200) { server_.answer(kPath, FakeResponse{status, std::move(body)}); }
  std::vector<test::ReceivedRequest> requests() const { return server_.requests(); }

  FakeHttpServer server_;
};

// The named calls, each reduced to its failure text.
const std::pair<const char*, Call> kCalls[] = {
    {"list_login", [](const CloudSettings& s) { return text_of(list_login(s, "u", "p")); }},
    {"list_logout", [](const CloudSettings& s) { return text_of(list_logout(s)); }},
    {"list_create", [](const CloudSettings& s) { return text_of(list_create(s, "a.txt", "x")); }},
    {"list_update", [](const CloudSettings& s) { return text_of(list_update(s, 7, "a.txt", "x")); }},
    {"list_delete", [](const CloudSettings& s) { return text_of(list_delete(s, 7)); }},
    {"list_mine", [](const CloudSettings& s) { return text_of(fetch_mine(s)); }},
    {"list_get", [](const CloudSettings& s) { return text_of(list_get_content(s, 7)); }},
};

std::string call(const char* name, const CloudSettings& s) {
  for (const auto& [n, f] : kCalls) {
    if (std::string_view(n) == name) return f(s);
  }
  // The failure has to be recorded here: the empty string returned below is also a valid expected
  // text, so a misspelt action could otherwise pass unnoticed.
  ADD_FAILURE() << "no call " << name;
  return {};
}

// The given headers of a request, in the order they arrived.
std::vector<std::pair<std::string, std::string>> headers_named(const test::ReceivedRequest& r,
                                                               std::initializer_list<std::string_view> names) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [n, v] : r.headers) {
    for (auto wanted : names) {
      // Header names are compared without regard to case. The size check must come first, since
      // std::equal with three iterators reads as many characters from `wanted` as `n` has. The
      // casts are needed because std::tolower is undefined for negative char values.
      if (n.size() == wanted.size() && std::equal(n.begin(), n.end(), wanted.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        // Stores the spelling asked for, so the comparison does not depend on the case used on the
        // wire. A header sent twice appears twice and breaks the equality with the expected list.
        out.emplace_back(std::string(wanted), v);
      }
    }
  }
  return out;
}

// The body is compared as text, not as parsed JSON, which fixes the member order and the absence
// of spaces. Chinese characters go out as plain UTF-8, while the newline and the quotes in the
// content are escaped.
TEST_F(CloudProtocol, PostSendsTheFourHeadersInOrderAndACompactBody) {
  answer(R"({"success":true,"data":{"id":7,"access_suffix":"s"}})");
  ASSERT_TRUE(list_update(settings(), 7, "子/列表.txt", "a\n\"b\""));
  const auto r = requests().at(0);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api/api.php?action=list_update");
  EXPECT_EQ(r.body, R"({"id":7,"name":"子/列表.txt","content":"a\n\"b\""})");
  const auto headers = headers_named(r, {"Content-Type", "Accept", "User-Agent", "X-List-Token"});
  const decltype(headers) expected = {{"Content-Type", "application/json; charset=utf-8"},
                                      {"Accept", "application/json"},
                                      {"User-Agent", user_agent()},
                                      {"X-List-Token", kToken}};
  EXPECT_EQ(headers, expected);
}

// The settings passed in do hold a token, so the missing X-List-Token header shows that the login
// leaves it out on purpose and not for want of one.
TEST_F(CloudProtocol, LoginSendsNoTokenAndTheTypedCredentials) {
  answer(R"({"success":true,"data":{"token":"new"}})");
  auto login = list_login(settings(), "用户", "p w");
  ASSERT_TRUE(login) << login.error();
  EXPECT_EQ(login->token, "new");
  const auto r = requests().at(0);
  EXPECT_EQ(r.target, "/api/api.php?action=list_login");
  EXPECT_EQ(r.body, R"({"username":"用户","password":"p w"})");
  EXPECT_FALSE(r.header("X-List-Token"));
  EXPECT_EQ(r.header("User-Agent"), user_agent());
}

TEST_F(CloudProtocol, LogoutAndDeleteBodies) {
  answer(R"({"success":true})");
  ASSERT_TRUE(list_logout(settings()));
  ASSERT_TRUE(list_delete(settings(), 12));
  EXPECT_FALSE(list_create(settings(), "n.txt", "c"));  // no data: refused, but sent
  const auto r = requests();
  // An assertion rather than an expectation, because the lines after it index the three requests.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].body, "{}");
  EXPECT_EQ(r[1].body, R"({"id":12})");
  EXPECT_EQ(r[2].body, R"({"name":"n.txt","content":"c"})");
}

// One answer suits both actions: list_get takes `data.content`, and list_mine treats `data` that
// is not an array as a list without items. A GET has no body, so Content-Type must be absent from
// the headers found.
TEST_F(CloudProtocol, GetActionsSendThreeHeadersAndTheirQuery) {
  answer(R"({"success":true,"data":{"content":"abc"},"total":1})");
  ASSERT_TRUE(list_get_content(settings(), 31));
  ASSERT_TRUE(fetch_mine(settings()));
  const auto r = requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].method, "GET");
  EXPECT_EQ(r[0].target, "/api/api.php?action=list_get&id=31");
  EXPECT_EQ(r[1].target, "/api/api.php?action=list_mine&limit=100");
  for (const auto& one : r) {
    const auto headers = headers_named(one, {"Content-Type", "Accept", "User-Agent", "X-List-Token"});
    const decltype(headers) expected = {
        {"Accept", "application/json"}, {"User-Agent", user_agent()}, {"X-List-Token", kToken}};
    EXPECT_EQ(headers, expected);
  }
}

// The token is checked before anything is sent, so the server must have seen no request at all,
// not merely have refused one.
TEST_F(CloudProtocol, EmptyTokenEndsWithoutRequest) {
  CloudSettings s = settings();
  s.list_token.clear();
  for (const auto& [name, f] : kCalls) {
    // The login is how a token is obtained, so it has to work without one.
    if (std::string_view(name) == "list_login") continue;
    EXPECT_EQ(f(s), "未登录") << name;
  }
  EXPECT_TRUE(requests().empty());
}

// A refusal yields the service's message, or the action's own words when there is none. A success
// whose data cannot be used yields the action's prefix and the parser's words, except in list_get,
// which reports any unusable content as empty; a content of "" is still a success. A logout
// succeeds even when the service refuses it.
TEST_F(CloudProtocol, EachActionReadsItsAnswer) {
  struct Case {
    const char* action;
    const char* body;
    const char* text;  // "<ok>" or the failure text
  } cases[] = {
      {"list_login", R"({"success":false})", "登录失败"},
      {"list_login", R"({"success":false,"message":"密码错误"})", "密码错误"},
      {"list_login", R"({"success":true,"data":{"username":"u"}})", "登录响应异常：missing field `token`"},
      {"list_login", R"({"success":true,"data":{"token":"tok-9","expire_at":-1}})",
       "登录响应异常：invalid type: a negative integer, expected an unsigned integer at `expire_at`"},
      {"list_create", R"({"success":false})", "同步失败"},
      {"list_create", R"({"success":false,"message":"超过配额"})", "超过配额"},
      {"list_create", R"({"success":true})", "同步响应异常：invalid type: null, expected struct UpsertData"},
      {"list_update", R"({"success":true,"data":{"id":1}})", "同步响应异常：missing field `access_suffix`"},
      {"list_update", R"({"success":true,"data":{"id":1,"access_suffix":"s"}})", "<ok>"},
      {"list_delete", R"({"success":true})", "<ok>"},
      {"list_delete", R"({"success":false})", "云端删除失败"},
      {"list_delete", R"({"success":false,"message":"没有这个列表"})", "没有这个列表"},
      {"list_logout", R"({"success":false,"message":"随便"})", "<ok>"},
      {"list_get", R"({"success":true,"data":{"content":""}})", "<ok>"},
      {"list_get", R"({"success":false})", "读取失败"},
      {"list_get", R"({"success":false,"message":"无权读取"})", "无权读取"},
      {"list_get", R"({"success":true})", "云端内容为空"},
      {"list_get", R"({"success":true,"data":{"content":5}})", "云端内容为空"},
      {"list_get", R"({"success":true,"data":["content"]})", "云端内容为空"},
      {"list_mine", R"({"success":false})", "拉取失败"},
      {"list_mine", R"({"success":false,"message":null})", "拉取失败"},
      {"list_mine", R"({"success":"true","message":"不是布尔值"})", "不是布尔值"},
      {"list_mine", R"({"success":false,"message":""})", ""},
      {"list_mine", R"([1,2])", "拉取失败"},
      {"list_mine", R"({"success":true})", "<ok>"},
  };
  // list_mine reads its envelope leniently. The string "true" does not count as success, so the
  // message beside it is shown; a null message falls back to 拉取失败. A message of "" is a string
  // like any other and leaves the failure text empty.
  for (const auto& c : cases) {
    answer(c.body);
    EXPECT_EQ(call(c.action, settings()), c.text) << c.action << " " << c.body;
  }
}

// The name returned is the answer's 名, not the typed "u".
TEST_F(CloudProtocol, LoginResultTakesTheAnswer) {
  answer(R"({"success":true,"data":{"token":"t","username":"名","cloud_base":"https://c/f","expire_at":99}})");
  const auto login = list_login(settings(), "u", "p");
  ASSERT_TRUE(login) << login.error();
  EXPECT_EQ(login->username, "名");
  EXPECT_EQ(login->cloud_base, "https://c/f");
  EXPECT_EQ(login->expire_at, 99u);
}

// The excerpt is limited to 180 characters, not bytes: 180 times 汉 is 540 bytes and is quoted
// whole, while the 181st character is replaced by "…". Checking only the start and the end leaves
// the parser's words between them open. Status 202 shows that the number in the text is taken from
// the answer.
TEST_F(CloudProtocol, UnparsableAnswerOfAPostAction) {
  const std::string prefix = "接口返回无法解析（HTTP 202）：";
  const std::string chinese180 = repeat("汉", 180);
  answer(chinese180, 202);
  std::string text = call("list_create", settings());
  EXPECT_TRUE(text.starts_with(prefix)) << text;
  EXPECT_TRUE(text.ends_with("；原文：" + chinese180)) << text;

  answer(chinese180 + "字", 202);
  text = call("list_delete", settings());
  EXPECT_TRUE(text.starts_with(prefix)) << text;
  EXPECT_TRUE(text.ends_with("；原文：" + chinese180 + "…")) << text;

  // Valid JSON, but the POST actions read the envelope strictly. Even the logout, which ignores a
  // plain refusal, reports this one, and so the null never reaches the fallback words.
  const std::string null_message = R"({"success":false,"message":null})";
  for (const char* action : {"list_login", "list_create", "list_update", "list_delete", "list_logout"}) {
    answer(null_message);
    EXPECT_EQ(call(action, settings()),
              "接口返回无法解析（HTTP 200）：invalid type: null, expected a string at `message`；原文：" + null_message)
        << action;
  }
}

// What the service answers reaches the log and the dialogs: no answer is
// read past 1 MB, and what a failure quotes of it (the service's message, the
// excerpt, the parser's words) has its control characters replaced and its
// length capped, the token hidden before the cut.
TEST_F(CloudProtocol, AnswersFromOutsideAreCappedAndFitToShow) {
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string fffd = "\xEF\xBF\xBD";
  // The object is 16 bytes long, so the padding brings the body to exactly the limit. Trailing
  // spaces are valid JSON, which means that only the size can decide between this answer and the
  // one a byte longer.
  const std::string at_limit = R"({"success":true})" + std::string(kApiAnswerLimit - 16, ' ');
  FakeResponse endless{200, R"({"success":true,"message":")"};
  // A client that read to the end before checking the size would never return from this one.
  endless.endless = true;
  const auto body = [](std::string text) { return FakeResponse{200, std::move(text)}; };
  const auto refusal = [](std::string_view message) {
    return FakeResponse{200, R"({"success":false,"message":")" + std::string(message) + R"("})"};
  };
  // `end` is for texts where the parser's words come before the excerpt, and `short_line` for
  // those where the parser itself quotes the answer, so that only the beginning and an upper size
  // can be fixed.
  enum class Match { whole, end, short_line };
  struct Case {
    const char* what;
    const char* action;
    FakeResponse answer;
    std::string text;  // whole: the failure text; end: how it ends; short_line: a piece of it
    Match match = Match::whole;
  } cases[] = {
      {"an answer of exactly 1 MB", "list_delete", body(at_limit), "<ok>"},
      {"one byte more", "list_login", body(at_limit + " "),
       "读取响应失败：" + server_.url(kPath) + "?action=list_login 的应答超过 1 MB，已停止读取"},
      {"an answer without end", "list_mine", endless,
       "读取响应失败：" + server_.url(kPath) + "?action=list_mine&limit=100 的应答超过 1 MB，已停止读取"},
      {"a forged line and a terminal's escapes", "list_login",
       refusal(R"(用户名或密码错误\n[05-01 13:45:07] 登录成功（admin）\u001b[2J)"),
       "用户名或密码错误 [05-01 13:45:07] 登录成功（admin）" + fffd + "[2J"},
      {"the same in list_mine", "list_mine", refusal(R"(拉取\r\n\u0085\u2028失败\u202e)"),
       "拉取    失败" + fffd},
      {"a long message", "list_create", refusal(std::string(100000, 'x')),
       std::string(kOutsideTextScalars, 'x') + "…"},
      {"a token across the cut", "list_delete", refusal(std::string(190, 'a') + kToken),
       std::string(190, 'a') + "***"},
      {"an excerpt with escapes", "list_update", body("\x1b[31m红字\x07"), "；原文：" + fffd + "[31m红字" + fffd,
       Match::end},
      {"a parser quoting a long string", "list_login",
       body(R"({"success":false,"message":")" + std::string(300000, 'y')), "接口返回无法解析（HTTP 200）：",
       Match::short_line},
      {"the same in list_get", "list_get", body(R"({"success":false,"message":")" + std::string(300000, 'y')),
       "解析 list_get 失败：", Match::short_line},
  };
  for (const auto& c : cases) {
    server_.answer(kPath, c.answer);
    const std::string text = call(c.action, settings());
    switch (c.match) {
      case Match::whole: EXPECT_EQ(text, c.text) << c.what; break;
      case Match::end: EXPECT_TRUE(text.ends_with(c.text)) << c.what << " → " << text; break;
      case Match::short_line:
        EXPECT_TRUE(text.starts_with(c.text)) << c.what << " → " << text;
        // Counted in bytes. The answer holds 300000 letters, so an uncapped quotation would exceed
        // this bound by far.
        EXPECT_LT(text.size(), 2000u) << c.what;
        break;
    }
    // Applies to all cases, whichever way they matched. A line break that got through would let
    // the service's message add a line of its own to the log.
    EXPECT_EQ(text.find_first_of(std::string("\r\n\x1b\x07", 4)), std::string::npos) << c.what;
    // Matters most where the token lies across the cut. If the text were shortened first, the
    // remaining piece would no longer equal the token, would not be replaced by "***" and would
    // show its beginning.
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << c.what;
  }
}

// The GET actions name themselves in the text instead of giving the HTTP status, and list_get adds
// no excerpt of the answer.
TEST_F(CloudProtocol, UnparsableAnswerOfTheGetActions) {
  answer("<html>汉</html>");
  const std::string mine = call("list_mine", settings());
  EXPECT_TRUE(mine.starts_with("解析 list_mine 失败：")) << mine;
  EXPECT_NE(mine.find("syntax error"), std::string::npos) << mine;
  const std::string get = call("list_get", settings());
  EXPECT_TRUE(get.starts_with("解析 list_get 失败：")) << get;
  EXPECT_EQ(get.find("原文"), std::string::npos) << get;
  // Here list_get is as strict as the POST actions: the null message fails the call although
  // `success` is true.
  answer(R"({"success":true,"message":null})");
  EXPECT_EQ(call("list_get", settings()),
            "解析 list_get 失败：invalid type: null, expected a string at `message`");
}

TEST_F(CloudProtocol, HttpErrorStatusIsATransportFailureAndTheBodyIsNotRead) {
  // This body would satisfy each of the calls if it were read, so an "<ok>" would reveal that the
  // status had been ignored.
  answer(R"({"success":true,"data":{"id":1,"access_suffix":"s","content":"c","token":"t"}})", 500);
  const std::string status = server_.url(kPath) + "?action=";
  for (const auto& [name, f] : kCalls) {
    const std::string text = f(settings());
    // The two GET actions have words of their own for a failed transport; the POST actions share
    // one text. The requested address follows directly after them.
    const std::string words = std::string_view(name) == "list_mine" ? "拉取云端列表失败："
                              : std::string_view(name) == "list_get" ? "读取云端内容失败："
                                                                      : "网络请求失败：";
    EXPECT_TRUE(text.starts_with(words + status)) << name << " → " << text;
    EXPECT_NE(text.find("500"), std::string::npos) << text;
  }
}

TEST_F(CloudProtocol, ConnectionAndReadFailures) {
  CloudSettings gone = settings();
  {
    // The server lives only in this block. Its address is kept in `gone` and outlives it, so the
    // calls below go to a port where nothing listens any more.
    FakeHttpServer closed;
    gone.api_base = closed.url(kPath);
  }
  EXPECT_TRUE(call("list_create", gone).starts_with("网络请求失败：")) << call("list_create", gone);
  EXPECT_TRUE(call("list_mine", gone).starts_with("拉取云端列表失败：")) << call("list_mine", gone);
  EXPECT_TRUE(call("list_get", gone).starts_with("读取云端内容失败：")) << call("list_get", gone);

  FakeResponse cut{200, R"({"success":true,"data":{"id":1,"access_suffix":"s"}})"};
  // The answer breaks off long before the body is complete. By then the request itself has
  // succeeded, so all three actions report a failed read in the same words instead of the
  // differing ones for a failed connection.
  cut.cut_after = 10;
  server_.answer(kPath, cut);
  for (const char* action : {"list_create", "list_mine", "list_get"}) {
    const std::string text = call(action, settings());
    EXPECT_TRUE(text.starts_with("读取响应失败：")) << action << " → " << text;
  }
}

TEST_F(CloudProtocol, SilentServiceEndsAtTheTimeLimit) {
  FakeResponse silent;
  silent.never_answer = true;
  server_.answer(kPath, silent);
  CloudSettings s = settings();
  // Replaces the default limit so that the test ends after a fraction of a second. The text must
  // name the timeout, not just any network failure.
  s.time_limit = std::chrono::milliseconds(300);
  const std::string text = call("list_create", s);
  EXPECT_TRUE(text.starts_with("网络请求失败：")) << text;
  EXPECT_NE(text.find("超时"), std::string::npos) << text;
}

TEST_F(CloudProtocol, RedirectsLeaveNeitherTheHostNorHttps) {
  FakeHttpServer elsewhere;
  // Answers with success, as /moved does below, so that a redirect that was followed would turn
  // the expected failure into "<ok>".
  elsewhere.answer(kPath, FakeResponse{200, R"({"success":true})"});
  const std::string targets[] = {
      elsewhere.url(kPath),                          // another port, plain http
      server_.url("/moved"),                         // same host, plain http
      "https://other.invalid/api/api.php",           // another host
  };
  server_.answer("/moved", FakeResponse{200, R"({"success":true})"});
  for (const auto& target : targets) {
    // Both kinds matter for a POST: after a 302 clients commonly go on with a GET, while a 307
    // asks for the same method and body again at the new address.
    for (int status : {302, 307}) {
      server_.answer(kPath, test::redirect_to(target, status));
      const std::string text = call("list_delete", settings());
      EXPECT_TRUE(text.starts_with("网络请求失败：")) << target << " → " << text;
    }
  }
  // The failure text alone would not show whether a request went out first, so the logs of both
  // servers are checked as well.
  EXPECT_TRUE(elsewhere.requests().empty());
  for (const auto& r : requests()) EXPECT_EQ(r.target.find("/moved"), std::string::npos);
}

// One unreadable item empties the whole list instead of being skipped, but a valid total is kept:
// good, bad, good with total 7 gives 0 items and 7. A total that is absent, negative, fractional
// or above 4294967295 is replaced by the number of items read, so the list with a bad item and no
// total gives 0. Data that is missing, null or an object is an empty list, not a failure.
TEST_F(CloudProtocol, MineListItemsAndTotal) {
  const char* good = R"({"id":1,"name":"a.txt","access_suffix":"s1"})";
  const char* good2 = R"({"id":2,"name":"b.txt","access_suffix":"s2","file_size":10})";
  const char* bad = R"({"id":3,"name":"c.txt"})";
  struct Case {
    std::string body;
    std::size_t items;
    std::uint32_t total;
  } cases[] = {
      {std::string(R"({"success":true,"data":[)") + good + "," + good2 + "]}", 2, 2},
      {std::string(R"({"success":true,"total":17,"data":[)") + good + "]}", 1, 17},
      {std::string(R"({"success":true,"total":7,"data":[)") + good + "," + bad + "," + good2 + "]}", 0, 7},
      {std::string(R"({"success":true,"data":[)") + good + "," + bad + "]}", 0, 0},
      {std::string(R"({"success":true,"total":-1,"data":[)") + good + "]}", 1, 1},
      {std::string(R"({"success":true,"total":2.5,"data":[)") + good + "]}", 1, 1},
      {std::string(R"({"success":true,"total":4294967296,"data":[)") + good + "]}", 1, 1},
      {std::string(R"({"success":true,"total":4294967295})"), 0, 4294967295u},
      {std::string(R"({"success":true,"data":null,"total":3})"), 0, 3},
      {std::string(R"({"success":true,"data":{"id":1}})"), 0, 0},
  };
  for (const auto& c : cases) {
    answer(c.body);
    const auto mine = fetch_mine(settings());
    ASSERT_TRUE(mine) << c.body << " → " << mine.error();
    EXPECT_EQ(mine->items.size(), c.items) << c.body;
    EXPECT_EQ(mine->total, c.total) << c.body;
  }
  // The table compares only counts; this checks that the members land in the right fields, with 0
  // for those the service left out.
  answer(std::string(R"({"success":true,"data":[)") + good2 + "]}");
  EXPECT_EQ(fetch_mine(settings())->items.at(0), (MineItem{2, "b.txt", "s2", 10, 0, 0, 0}));
}

}  // namespace
}  // namespace qlws
