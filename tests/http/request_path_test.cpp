// The name rule shared by request paths and list-file names, and the turning
// of a request path into a path below the root.
#include <gtest/gtest.h>

#include "main/http/request_path.hpp"

namespace qlws {
namespace {

struct NameCase {
  std::string_view name;
  NameVerdict verdict;
};

TEST(ClassifyNameComponent, FollowsTheWindowsRulesOnEveryPlatform) {
  const NameCase cases[] = {
      {"servers.txt", NameVerdict::Ok},
      {"列表.txt", NameVerdict::Ok},
      {".hidden", NameVerdict::Ok},
      {"a b.txt", NameVerdict::Ok},
      {"．．＼config.json", NameVerdict::Ok},  // fullwidth: plain characters to the wide API
      {".", NameVerdict::Ok},
      {"..", NameVerdict::Ok},
      // Windows would open another file than the one named.
      {"servers.txt.", NameVerdict::Illegal},
      {"servers.txt ", NameVerdict::Illegal},
      {"...", NameVerdict::Illegal},
      {".. ", NameVerdict::Illegal},
      {"con.", NameVerdict::Illegal},
      // Drives and alternate data streams.
      {"C:", NameVerdict::Illegal},
      {"servers.txt::$DATA", NameVerdict::Illegal},
      // Control characters and separators.
      {"a\tb", NameVerdict::Illegal},
      {std::string_view("a\0b", 3), NameVerdict::Illegal},
      {"a\x1f", NameVerdict::Illegal},
      {"a\x7f", NameVerdict::Illegal},
      {"a\\b", NameVerdict::Illegal},
      {"a/b", NameVerdict::Illegal},
      // Characters Windows never accepts in a name.
      {"a<b", NameVerdict::NeverOpened},
      {"a>b", NameVerdict::NeverOpened},
      {"a\"b", NameVerdict::NeverOpened},
      {"a|b", NameVerdict::NeverOpened},
      {"a?b", NameVerdict::NeverOpened},
      {"a*b", NameVerdict::NeverOpened},
      // DOS devices, any case, any extension, blanks before the extension.
      {"CON", NameVerdict::NeverOpened},
      {"con", NameVerdict::NeverOpened},
      {"nul.txt", NameVerdict::NeverOpened},
      {"con .txt", NameVerdict::NeverOpened},
      {"Aux.tar.gz", NameVerdict::NeverOpened},
      {"PRN", NameVerdict::NeverOpened},
      {"conin$", NameVerdict::NeverOpened},
      {"CONOUT$.log", NameVerdict::NeverOpened},
      {"COM1", NameVerdict::NeverOpened},
      {"lpt9.txt", NameVerdict::NeverOpened},
      {"COM\u00B9", NameVerdict::NeverOpened},
      {"lpt\u00B3.txt", NameVerdict::NeverOpened},
      {"COM\u00B2", NameVerdict::NeverOpened},
      {"COM0", NameVerdict::NeverOpened},
      // Near misses are ordinary names.
      {"COM10", NameVerdict::Ok},
      {"LPT", NameVerdict::Ok},
      {"console.txt", NameVerdict::Ok},
      {"nul_list.txt", NameVerdict::Ok},
      {" con.txt", NameVerdict::Ok},
      {"COM\u2074", NameVerdict::Ok},  // superscript four is not a device digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_name_component(c.name), c.verdict) << c.name;
  }
}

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
    EXPECT_EQ(relative_request_path(c.path_part), c.expected) << c.path_part;
  }
}

}  // namespace
}  // namespace qlws
