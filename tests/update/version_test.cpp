// The version rule and the manifest record.
#include <gtest/gtest.h>

#include "main/update/update_info.hpp"

namespace qlws {
namespace {

// The rows fix how odd text is read. Text without ASCII digits gives zeros, missing parts count as
// 0, and whatever follows the third number is ignored, so "1.10.3-beta.2" is 1, 10, 3. An empty
// piece is skipped ("1..2" gives 1, 2, 0), whereas a number too large keeps its place as 0
// ("4294967296.1.2" gives 0, 1, 2).
TEST(VersionTest, ParsesTriples) {
  struct Case {
    const char* text;
    VersionTriple expected;
  } cases[] = {
      {"1.9.0", {1, 9, 0}},
      {"1.8.9", {1, 8, 9}},
      {"1.9.1", {1, 9, 1}},
      {"V1.10", {1, 10, 0}},
      {"vv2.1", {2, 1, 0}},
      {"Vv2.1", {2, 1, 0}},  // the "v" after "V" stays and separates
      {"vV3.2", {3, 2, 0}},
      {"1.10.3-beta.2", {1, 10, 3}},
      {"  1.9.2 \t", {1, 9, 2}},
      {"\u3000V2.0\u3000", {2, 0, 0}},  // Unicode white space is trimmed too
      {"1..2", {1, 2, 0}},
      {"4294967295.1", {4294967295u, 1, 0}},
      {"4294967296.1.2", {0, 1, 2}},  // a piece beyond 32 bits counts as 0
      {"99999999999999999999999.3", {0, 3, 0}},
      {"", {0, 0, 0}},
      {"   ", {0, 0, 0}},
      {"beta", {0, 0, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"１.２", {0, 0, 0}},  // full-width digits are not ASCII digits
  };
  for (const auto& c : cases) {
    const VersionTriple v = parse_version(c.text);
    // Not fatal, so one wrong row does not hide the results of the others.
    EXPECT_EQ(v, c.expected) << '"' << c.text << "\" gave " << v.major << '.' << v.minor << '.'
                             << v.patch;
  }
}

TEST(VersionTest, OnlyALaterVersionIsNewer) {
  struct Case {
    const char* candidate;
    bool newer;
  } cases[] = {
      {"1.9.0", false}, {"1.8.9", false},  {"1.9.1", true},  {"V1.10", true},
      {"2", true},      {"1.9", false},    {"0.99.99", false}, {"", false},
      {"v1.9.0", false}, {"1.9.0.1", false}, {"4294967296.9.9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer_version(c.candidate, "1.9.0"), c.newer) << c.candidate;
  }
}

// The patch number is left out and a missing minor number is shown as 0, so 1.9.0 and 1.9.1 both
// display as "V1.9". Text without a version still gives a well-formed label.
TEST(VersionTest, DisplayShowsMajorAndMinor) {
  EXPECT_EQ(display_version("1.9.0"), "V1.9");
  EXPECT_EQ(display_version("V1.10.3"), "V1.10");
  EXPECT_EQ(display_version("vv2"), "V2.0");
  EXPECT_EQ(display_version("nothing"), "V0.0");
}

// Unknown keys, even nested ones, must not make a manifest unreadable.
TEST(UpdateInfoTest, ReadsTheManifest) {
  const auto info = parse_update_info(
      R"({"version":"1.9.1","url":"https://h/x.exe","notes":"修复若干问题","pub_date":"2024-05-01",)"
      R"("extra":{"nested":[1,2]},"size":123})");
  // Fatal, because the lines below dereference the result.
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->version, "1.9.1");
  EXPECT_EQ(info->url, "https://h/x.exe");
  EXPECT_EQ(info->notes, "修复若干问题");
  EXPECT_EQ(info->pub_date, "2024-05-01");

  // Only `version` has to be present; an absent `url` or `notes` reads as empty. The blank version
  // comes back untrimmed.
  const auto minimal = parse_update_info(R"({"version":"  "})");
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->version, "  ");  // empty versions are the check's to report
  EXPECT_EQ(minimal->url, "");
  EXPECT_EQ(minimal->notes, "");
}

// An optional field may be absent but not null or of another type, and text after the closing
// brace spoils the whole document.
TEST(UpdateInfoTest, RefusesWhatIsNotAManifest) {
  struct Case {
    const char* json;
    const char* error_part;
  } cases[] = {
      {R"({"url":"https://h/x.exe"})", "missing field `version`"},
      {R"({"version":null})", "invalid type: null, expected a string at `version`"},
      {R"({"version":"1.9.1","notes":null})", "invalid type: null, expected a string at `notes`"},
      {R"({"version":"1.9.1","url":5})", "invalid type: an integer, expected a string at `url`"},
      {R"({"version":191})", "expected a string at `version`"},
      {R"({"version":"1.9.1","pub_date":[]})", "at `pub_date`"},
      {R"(["1.9.1"])", "expected struct UpdateInfo"},
      {R"("1.9.1")", "expected struct UpdateInfo"},
      {"<html>not found</html>", "parse error"},
      {"", "parse error"},
      {R"({"version":"1.9.1"} trailing)", "parse error"},
  };
  for (const auto& c : cases) {
    const auto info = parse_update_info(c.json);
    ASSERT_FALSE(info) << c.json;
    // Matches a part of the message, so the wording around it may change without breaking the
    // test.
    EXPECT_NE(info.error().find(c.error_part), std::string::npos)
        << c.json << " gave: " << info.error();
  }
}

}  // namespace
}  // namespace qlws
