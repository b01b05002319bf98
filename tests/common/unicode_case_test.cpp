/*
 * Runs unicode_lower over two tables of UTF-8 text and expected results. The first holds mappings
 * that need no context, among them ones that change the length and bytes that must pass through
 * untouched. The second holds capital sigma, whose result depends on the letters around it. The
 * note of a row is what a failure prints.
 */
#include <gtest/gtest.h>

#include "common/text/unicode_case.hpp"

namespace qlws {
namespace {

TEST(UnicodeLower, MapsFullLowerCase) {
  struct Case {
    const char* note;
    std::string in, out;
  } cases[] = {
      {"ASCII", "Servers-01.TXT", "servers-01.txt"},
      {"Chinese has no case", "南区A", "南区a"},
      {"dotted capital I becomes two code points", "İSTANBUL", "i\u0307stanbul"},
      {"sharp s stays", "ß", "ß"},
      {"capital sharp s", "\u1E9E", "ß"},
      {"title-case digraph", "\u01C5", "\u01C6"},
      {"Cyrillic", "ПРИВЕТ Мир", "привет мир"},
      {"fullwidth Latin", "ＡＢｃ", "ａｂｃ"},
      {"Deseret (astral)", "\U00010400\U00010401", "\U00010428\U00010429"},
      {"Osage (astral)", "\U000104B0", "\U000104D8"},
      {"Adlam (astral)", "\U0001E900", "\U0001E922"},
      {"bytes that are not UTF-8 are kept", "\xFF" "A\xE4\xB8", "\xFF" "a\xE4\xB8"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.note;
}

// Sigma becomes ς when a cased letter stands before it and none follows, looking past
// case-ignorable characters on both sides. In Α'Σ the apostrophe is skipped and Α counts, giving
// ς; in ΑΣ'Α the later Α is found, giving σ.
TEST(UnicodeLower, CapitalSigmaIsFinalOnlyAtTheEndOfAWord) {
  struct Case {
    const char* note;
    std::string in, out;
  } cases[] = {
      {"end of word", "ΟΔΟΣ", "οδος"},
      {"medial", "ΑΣΑ", "ασα"},
      {"initial", "ΣΑ", "σα"},
      {"alone", "Σ", "σ"},
      {"before punctuation and space", "ΟΔΟΣ. ΝΕΟΣ", "οδος. νεος"},
      {"case-ignorable before it is skipped", "Α'Σ", "α'ς"},
      {"a letter after a case-ignorable makes it medial", "ΑΣ'Α", "ασ'α"},
      {"combining mark after it is skipped", "ΑΣ\u0301", "ας\u0301"},
      {"a digit is not cased", "1Σ", "1σ"},
      {"Latin letter counts as cased", "AΣ", "aς"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.note;
}

}  // namespace
}  // namespace qlws
