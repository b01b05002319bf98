// The name rule shared by request paths and list-file names.
#include <gtest/gtest.h>

#include "common/names/name_rule.hpp"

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

}  // namespace
}  // namespace qlws
