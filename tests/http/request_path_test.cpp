// The turning of a request path into a path below the root.
#include <gtest/gtest.h>

#include "main/http/request_path.hpp"

namespace qlws {
namespace {

// Checks how a request path becomes a relative path below the root. percent_decode() only turns
// valid escapes into bytes: "+" and broken escapes stay, and the result need not be UTF-8.
// relative_request_path() takes the path still encoded and returns a path with "/" separators, or
// a PathRefusal that is either Illegal or NotFound.
TEST(PercentDecode, DecodesBytesAndKeepsEverythingElse) {
  EXPECT_EQ(percent_decode("/a%20b+c"), "/a b+c");
  EXPECT_EQ(percent_decode("%E5%88%97"), "列");
  EXPECT_EQ(percent_decode("%2e%2E"), "..");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%FF"), "\xFF");
}

struct PathCase {
  const char* path_part;
  std::expected<std::string, PathRefusal> expected;
};

TEST(RelativeRequestPath, GivesAPathBelowTheRootOrARefusal) {
  const auto illegal = std::unexpected(PathRefusal::Illegal);
  const auto not_found = std::unexpected(PathRefusal::NotFound);
  // Backslashes, plain or encoded, separate like slashes, and empty or "." segments vanish. But a
  // backslash right after the first slash is illegal, where a second slash is not. ".." is refused
  // rather than resolved.
  const PathCase cases[] = {
      {"/", ""},
      {"", ""},
      {"/servers.txt", "servers.txt"},
      {"//servers.txt", "servers.txt"},
      {"/sub/a.txt", "sub/a.txt"},
      {"/sub//./a.txt", "sub/a.txt"},
      {"/sub%5Ca.txt", "sub/a.txt"},
      {"/sub\\a.txt", "sub/a.txt"},
      {"/sub/", "sub"},
      {"/%E5%88%97%E8%A1%A8.txt", "列表.txt"},
      {"/../config.json", illegal},
      {"/%2e%2e/config.json", illegal},
      {"/sub/../../config.json", illegal},
      {"/sub%5C..%5C..%5Cconfig.json", illegal},
      {"/%5Cwindows", illegal},
      {"/%5C%5C%3F%5CC:%5Cconfig.json", illegal},
      {"/%5C%5C.%5Cnul", illegal},
      {"/C:/windows/win.ini", illegal},
      {"/c:config.json", illegal},
      {"/%FF", illegal},
      {"/%C0%AE%C0%AE/config.json", illegal},  // overlong dots are not UTF-8
      {"/config.json.", illegal},
      {"/config.json%20", illegal},
      {"/..%20/config.json", illegal},
      {"/servers.txt::$DATA", illegal},
      {"/a%00b", illegal},
      {"/nul.txt", not_found},
      {"/sub/con%20.txt", not_found},
      {"/COM%C2%B9", not_found},
      {"/a%3Cb", not_found},
      {"/nul/../x", illegal},  // ".." wins over a device name
      {"/%EF%BC%8E%EF%BC%8E%EF%BC%BCconfig.json", "．．＼config.json"},
  };
  for (const auto& c : cases) {
    // Compares the whole expected, so the kind of refusal must match too.
    EXPECT_EQ(relative_request_path(c.path_part), c.expected) << c.path_part;
  }
}

}  // namespace
}  // namespace qlws
