// Which NotifyIconSettings entries belong to the program: the compared form
// of a stored path and the matching rule.
#include <gtest/gtest.h>

#include "common/text/ascii.hpp"
#include "platform/tray_promotion.hpp"

namespace qlws {
namespace {

const char* kProgramFiles = "{6D809377-6AF0-444B-8957-A3773F02200E}";

std::optional<std::string> resolve(std::string_view guid) {
  if (ascii_iequals(guid, kProgramFiles)) return std::string("C:\\Program Files");
  return std::nullopt;
}

TEST(TrayPromotionRuleTest, ComparedForm) {
  struct Case {
    std::string stored;
    const char* key;
  } cases[] = {
      {"C:/Servers/Quorlo/Quorlo.EXE", "c:\\servers\\quorlo\\quorlo.exe"},
      {"D:\\服务器\\ÄRGER\\A.exe", "d:\\服务器\\ärger\\a.exe"},
      {std::string(kProgramFiles) + "\\Quorlo\\quorlo_list_web_server.exe",
       "c:\\program files\\quorlo\\quorlo_list_web_server.exe"},
      {std::string(kProgramFiles) + "/Quorlo/x.exe", "c:\\program files\\quorlo\\x.exe"},
      {"{6d809377-6af0-444b-8957-a3773f02200e}\\x.exe", "c:\\program files\\x.exe"},  // any case
      // An unknown folder, a malformed GUID or no separator after it stay as stored.
      {"{00000000-0000-0000-0000-000000000000}\\x.exe", "{00000000-0000-0000-0000-000000000000}\\x.exe"},
      {"{6D809377-6AF0-444B-8957-A3773F02200}\\x.exe", "{6d809377-6af0-444b-8957-a3773f02200}\\x.exe"},
      {std::string(kProgramFiles) + "x.exe", "{6d809377-6af0-444b-8957-a3773f02200e}x.exe"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_path_key(c.stored, resolve), c.key) << c.stored;
}

TEST(TrayPromotionRuleTest, EitherPathContainsTheOther) {
  const std::string exe = tray_path_key("C:\\Servers\\Quorlo\\quorlo_list_web_server.exe", resolve);
  struct Case {
    const char* stored;
    bool matches;
  } cases[] = {
      {"c:/servers/QUORLO/quorlo_list_web_server.exe", true},
      {"", true},  // every path contains the empty text
      {"C:\\Servers\\Quorlo", true},
      {"C:\\Servers\\Quorlo\\quorlo_list_web_server.exe\\extra", true},
      {"C:\\Servers\\Other\\quorlo_list_web_server.exe", false},
      {"C:\\Program Files\\Other\\other.exe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tray_entry_matches(exe, tray_path_key(c.stored, resolve)), c.matches) << c.stored;
  }
}

}  // namespace
}  // namespace qlws
