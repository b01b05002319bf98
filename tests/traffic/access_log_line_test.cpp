// The access log's line: what each field of a record becomes, checked as
// whole lines so that a field's neighbours and separators are checked too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/traffic/access_log/access_line.hpp"

namespace qlws {
namespace {

// Formats request records with an AccessLineFormat, which is made for one service and port, and
// compares the text it gives. The cases start from the full record that get() builds and change
// the fields they are about, so a difference in the line points to those fields. A format keeps
// state between calls, a cached time and a buffer, so line() hands out a view that must be copied
// if it is to outlive the next call. The later tests cover that reuse, the cutting of long fields
// and the encoding of the site name.
constexpr std::int64_t kAfternoon = 1798952944;  // 2027-01-03 05:09:04 UTC, 13:09:04 in UTC+8

// The client port is set to a real value so that its absence from the expected lines means
// something.
PeerAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return PeerAddress::v4({a, b, c, d}, 51234);
}

PeerAddress documentation_v6() {
  // The bytes not listed are zero, so with the last one set to 1 the address is 2001:db8::1, and
  // its long run of zeros has to be shortened.
  std::array<std::uint8_t, 16> bytes{0x20, 0x01, 0x0d, 0xb8};
  bytes[15] = 1;
  return PeerAddress::v6(bytes, 40000);
}

// The version is not set here, so the HTTP/1.1 in the expected lines is also a check of the
// record's default.
RequestRecord get(std::string_view target) {
  RequestRecord r;
  r.unix_seconds = kAfternoon;
  r.client = v4(203, 0, 113, 5);
  r.method = "GET";
  r.target = target;
  r.status = 200;
  r.body_bytes = 1234;
  r.referer = "https://example.com/";
  r.user_agent = "curl/8.0";
  return r;
}

struct LineCase {
  const char* what;
  ServiceId service;
  std::uint16_t port;
  RequestRecord record;
  std::string expected;
};

std::vector<LineCase> line_cases() {
  std::vector<LineCase> cases;
  // The record is taken by value, so a case can pass its own changed copy; service and port
  // default to the list on 9588 and are named only where they matter.
  auto add = [&](const char* what, RequestRecord r, std::string expected, ServiceId service = ServiceId::list(),
                 std::uint16_t port = 9588) { cases.push_back({what, std::move(service), port, r, std::move(expected)}); };

  add("IPv4", get("/servers.txt"),
      R"(列表:9588 203.0.113.5 - - [03/Jan/2027:13:09:04 +0800] "GET /servers.txt HTTP/1.1" 200 1234 "https://example.com/" "curl/8.0")");
  {
    RequestRecord r = get("/");
    r.client = documentation_v6();
    add("IPv6 in its short form, without brackets or port", r,
        R"(列表:9588 2001:db8::1 - - [03/Jan/2027:13:09:04 +0800] "GET / HTTP/1.1" 200 1234 "https://example.com/" "curl/8.0")");
  }
  {
    RequestRecord r = get("/");
    r.client = PeerAddress{};
    add("unknown client", r,
        R"(列表:9588 0.0.0.0 - - [03/Jan/2027:13:09:04 +0800] "GET / HTTP/1.1" 200 1234 "https://example.com/" "curl/8.0")");
  }
  {
    RequestRecord r = get("/a.txt");
    r.method = "HEAD";
    // A body of zero bytes is written as "-" and not as 0.
    r.body_bytes = 0;
    r.version = 10;
    add("HEAD over HTTP/1.0 with no body", r,
        R"(列表:9588 203.0.113.5 - - [03/Jan/2027:13:09:04 +0800] "HEAD /a.txt HTTP/1.0" 200 - "https://example.com/" "curl/8.0")");
  }
  {
    RequestRecord r = get("/a\"b\\c\x01\x1f\x7f.txt");
    r.user_agent = "x \"y\" \\z\t\r\n";
    add("quotes, backslashes and control bytes escaped", r,
        "列表:9588 203.0.113.5 - - [03/Jan/2027:13:09:04 +0800] \"GET /a\\\"b\\\\c\\x01\\x1f\\x7f.txt HTTP/1.1\" 200 1234 "
        "\"https://example.com/\" \"x \\\"y\\\" \\\\z\\x09\\x0d\\x0a\"");
  }
  {
    RequestRecord r = get("/%E4%B8%AD?q=中文");
    r.user_agent = "Mozilla/5.0 (中文)";
    // The raw string needs a delimiter of its own, because the closing bracket and quote after 中文
    // would end a plain one.
    add("UTF-8 kept as it is", r,
        R"line(列表:9588 203.0.113.5 - - [03/Jan/2027:13:09:04 +0800] "GET /%E4%B8%AD?q=中文 HTTP/1.1" 200 1234 "https://example.com/" "Mozilla/5.0 (中文)")line");
  }
  {
    RequestRecord r = get("/");
    r.referer = {};
    r.user_agent = {};
    add("missing referer and user agent", r,
        R"(列表:9588 203.0.113.5 - - [03/Jan/2027:13:09:04 +0800] "GET / HTTP/1.1" 200 1234 "-" "-")");
  }
  {
    RequestRecord r;
    r.unix_seconds = kAfternoon;
    r.client = v4(198, 51, 100, 7);
    // Without a method the whole request field becomes a single "-", even though a target is set.
    r.target = "/ignored";  // no method: nothing of the request is trusted
    r.status = 431;
    r.body_bytes = 0;
    add("a request that could not be read", r,
        R"(列表:9588 198.51.100.7 - - [03/Jan/2027:13:09:04 +0800] "-" 431 - "-" "-")");
  }
  add("a site of a Chinese name", get("/"),
      R"(网页/首页:8080 203.0.113.5 - - [03/Jan/2027:13:09:04 +0800] "GET / HTTP/1.1" 200 1234 "https://example.com/" "curl/8.0")",
      ServiceId::site_named("首页"), 8080);
  // A space or a quote would break the field, and a colon would look like the one before the port,
  // so they are percent-encoded: "my site:2%\"" becomes my%20site%3A2%25%22.
  add("a site whose name would split the vhost", get("/"),
      R"(网页/my%20site%3A2%25%22:9590 203.0.113.5 - - [03/Jan/2027:13:09:04 +0800] "GET / HTTP/1.1" 200 1234 "https://example.com/" "curl/8.0")",
      ServiceId::site_named("my site:2%\""), 9590);
  {
    RequestRecord r = get("/");
    // Plus 28800 seconds this is 1800 seconds into day 20819, so day, month and year all change
    // against the UTC date.
    r.unix_seconds = 1798734600;  // 2026-12-31 16:30 UTC
    add("UTC+8 is already in the new year", r,
        R"(列表:9588 203.0.113.5 - - [01/Jan/2027:00:30:00 +0800] "GET / HTTP/1.1" 200 1234 "https://example.com/" "curl/8.0")");
  }
  {
    RequestRecord r = get("/");
    r.unix_seconds = 1709136000;  // 2024-02-28 16:00 UTC
    r.status = 304;
    r.body_bytes = 0;
    add("a leap day", r,
        R"(列表:9588 203.0.113.5 - - [29/Feb/2024:00:00:00 +0800] "GET / HTTP/1.1" 304 - "https://example.com/" "curl/8.0")");
  }
  return cases;
}

TEST(AccessLine, EachRecordMakesItsLine) {
  for (const LineCase& c : line_cases()) {
    AccessLineFormat format(c.service, c.port);
    EXPECT_EQ(format.line(c.record), c.expected + "\n") << c.what;
  }
}

TEST(AccessLine, OneFormatGivesEachRecordItsOwnTimeAndFields) {
  // The time is cached per second and the buffer reused: a stale second, a
  // stale day or a leftover of a longer line would show here.
  AccessLineFormat format(ServiceId::list(), 9588);
  RequestRecord first = get("/a-rather-long-target-that-the-next-line-does-not-have");
  // The copy is needed: the next call to line() reuses the buffer behind the returned view.
  const std::string first_line(format.line(first));
  RequestRecord second = get("/");
  second.unix_seconds = kAfternoon + 1;
  EXPECT_EQ(format.line(second),
            "列表:9588 203.0.113.5 - - [03/Jan/2027:13:09:05 +0800] \"GET / HTTP/1.1\" 200 1234 \"https://example.com/\" \"curl/8.0\"\n");
  // Exactly one day later the time of day is again 13:09:04, so a cache that compared only the
  // time of day would keep the old date.
  second.unix_seconds = kAfternoon + 86400;
  EXPECT_NE(format.line(second).find("[04/Jan/2027:13:09:04 +0800]"), std::string_view::npos);
  // Going back to an earlier second must work too, since records need not arrive in order of time.
  EXPECT_EQ(format.line(first), first_line);
}

TEST(AccessLine, LongFieldsAreCutAtACharacterBoundaryAndTheLineStaysReadable) {
  // A character of three bytes stands where each cut falls, and the rest
  // escapes to four bytes a byte: the worst a client can send.
  const auto field = [](std::size_t limit) {
    // The mark counts towards the limit. If the limit were 100 and the mark 3 bytes, room would be
    // 97: 96 letters, then a character in bytes 96 to 98 of which just one fits. It has to go
    // whole, leaving 96 letters and the mark.
    const std::size_t room = limit - kCutMark.size();
    return std::string(room - 1, 'a') + "中" + std::string(20000, '\x01');
  };
  // The slash replaces the first letter instead of being put before it, so the three-byte
  // character still stands across the cut.
  const std::string target = "/" + field(kAccessTargetLimit).substr(1);
  const std::string referer = field(kAccessRefererLimit), agent = field(kAccessAgentLimit);
  // Each of the 64 bytes becomes %7F, so the site name alone takes 192 bytes of the line.
  const std::string site(64, '\x7f'), method(5000, 'M');
  RequestRecord r = get(target);
  r.method = method;
  r.referer = referer;
  r.user_agent = agent;
  r.client = documentation_v6();
  AccessLineFormat format(ServiceId::site_named(site), 65535);
  const std::string line(format.line(r));
  EXPECT_LT(line.size(), 4096u) << "GoAccess reads lines of up to 4 KiB";
  const auto kept = [](std::size_t limit) {
    return std::string(limit - kCutMark.size() - 1, 'a') + std::string(kCutMark);
  };
  EXPECT_NE(line.find("M" + std::string(kCutMark) + " /" + kept(kAccessTargetLimit).substr(1) + " HTTP/1.1\" "),
            std::string::npos);
  EXPECT_TRUE(line.ends_with(" 1234 \"" + kept(kAccessRefererLimit) + "\" \"" + kept(kAccessAgentLimit) + "\"\n"));
  // A field that fits is whole, however close to its limit.
  const std::string just_fits(kAccessAgentLimit, 'u');
  r.user_agent = just_fits;
  EXPECT_TRUE(std::string(format.line(r)).ends_with("\"" + just_fits + "\"\n"));
}

// The percent sign is encoded as well; otherwise sites named "a b" and "a%20b" would give the same
// vhost.
TEST(AccessLine, VhostEncodesOnlyWhatBreaksTheField) {
  struct Case {
    std::string site;
    std::string vhost;
  } cases[] = {
      {"home", "网页/home"},
      {"首页", "网页/首页"},
      {"a b", "网页/a%20b"},
      {"a:b", "网页/a%3Ab"},
      {"50%", "网页/50%25"},
      {"say \"hi\"", "网页/say%20%22hi%22"},
      {"tab\there\x7f", "网页/tab%09here%7F"},
      {"a-b_c.d(1)", "网页/a-b_c.d(1)"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_access_vhost(out, ServiceId::site_named(c.site));
    EXPECT_EQ(out, c.vhost) << c.site;
  }
  std::string list;
  append_access_vhost(list, ServiceId::list());
  // The list has no 网页/ before it, so even a site named 列表 cannot be mistaken for it.
  EXPECT_EQ(list, "列表");
}

}  // namespace
}  // namespace qlws
