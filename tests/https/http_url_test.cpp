/*
 * Checks that parse_http_url turns text into a normalised URL or refuses it, and that
 * resolve_location combines a location with a base URL. Results are mostly compared through
 * text(), so one string covers scheme, host, port and target together. Resolving starts from a
 * base that has to parse first.
 */
#include <gtest/gtest.h>

#include "platform/http_url.hpp"

namespace qlws {
namespace {

TEST(HttpUrl, ParsesOrRefuses) {
  // The rows fix the normal form: scheme and host go to lower case, a fragment is dropped, and a
  // missing path becomes "/". Port 443 on https vanishes from the text while 8080 on http stays.
  // Ports 0 and 65536 lie just outside the accepted range.
  struct Case {
    const char* in;
    const char* text;  // nullptr: refused
  } cases[] = {
      {"https://api.example.com", "https://api.example.com/"},
      {"HTTP://Host.Example:8080/a/b?x=1#frag", "http://host.example:8080/a/b?x=1"},
      {"https://h:443/p", "https://h/p"},
      {"http://127.0.0.1:9588?q", "http://127.0.0.1:9588/?q"},
      {"http://[::1]:81/", "http://[::1]:81/"},
      {"http://h/a b/\xE4\xB8\xAD", "http://h/a%20b/%E4%B8%AD"},
      {"ftp://h/", nullptr},
      {"h/p", nullptr},
      {"http:///p", nullptr},
      {"http://user:pw@h/", nullptr},
      {"http://h:0/", nullptr},
      {"http://h:65536/", nullptr},
      {"http://h:/", nullptr},
      {"http://h:8x/", nullptr},
      {"http://h/a\r\nX: y", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = parse_http_url(c.in);
    if (c.text == nullptr) {
      EXPECT_FALSE(url) << c.in;
    } else {
      ASSERT_TRUE(url) << c.in;
      EXPECT_EQ(url->text(), c.text) << c.in;
    }
  }
}

TEST(HttpUrl, PartsForTheLibraries) {
  const auto url = parse_http_url("https://Example.COM:8443/x?y");
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->secure);
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->target, "/x?y");
  EXPECT_EQ(parse_http_url("http://h")->port, 80);
}

// For "../d?r" the base path /a/b/c loses its last segment, ".." then removes b, and the result is
// /a/d?r. Surplus ".." steps stop at the root. The base's own query survives just for the empty
// location.
TEST(HttpUrl, ResolvesLocations) {
  const auto base = parse_http_url("http://h:81/a/b/c?q=1");
  ASSERT_TRUE(base);
  struct Case {
    const char* location;
    const char* text;
  } cases[] = {
      {"https://other/x", "https://other/x"},
      {"//other:82/x", "http://other:82/x"},
      {"/x/./y/../z", "http://h:81/x/z"},
      {"/x?p#f", "http://h:81/x?p"},
      {"d", "http://h:81/a/b/d"},
      {"../d?r", "http://h:81/a/d?r"},
      {"../../../../d", "http://h:81/d"},
      {"./", "http://h:81/a/b/"},
      {"?z", "http://h:81/a/b/c?z"},
      {"", "http://h:81/a/b/c?q=1"},
  };
  for (const auto& c : cases) {
    const auto url = resolve_location(*base, c.location);
    ASSERT_TRUE(url) << c.location;
    EXPECT_EQ(url->text(), c.text) << c.location;
  }
  EXPECT_FALSE(resolve_location(*base, "ftp://h/x"));
  EXPECT_FALSE(resolve_location(*base, "javascript:alert(1)"));
}

}  // namespace
}  // namespace qlws
