#include "common/text/unicode_case.hpp"

#include <algorithm>
#include <vector>

#include "common/text/case_table.hpp"
#include "common/text/utf8.hpp"

namespace qlws {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

bool in_ranges(std::span<const case_table::CodeRange> ranges, char32_t cp) {
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                   [](char32_t c, const case_table::CodeRange& r) { return c < r.first; });
  return it != ranges.begin() && cp <= std::prev(it)->last;
}

const case_table::LowerMapping* find_lower(char32_t cp) {
  const auto table = case_table::lower_mappings();
  const auto it = std::lower_bound(table.begin(), table.end(), cp,
                                   [](const case_table::LowerMapping& m, char32_t c) { return m.code < c; });
  return it != table.end() && it->code == cp ? &*it : nullptr;
}

// One decoded unit of the input: a code point, or (when `valid` is false) a run
// of bytes that are not UTF-8 and are copied as they are.
struct Unit {
  char32_t cp;
  bool valid;
  std::string_view bytes;
};

std::vector<Unit> decode(std::string_view text) {
  std::vector<Unit> units;
  units.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    const bool valid = next_code_point(text, pos, cp);
    units.push_back({cp, valid, text.substr(start, pos - start)});
  }
  return units;
}

// Cased is tested first: a few characters are both cased and case-ignorable,
// and for them the cased reading decides.
enum class Kind { Cased, Ignorable, Other };

Kind kind_of(const Unit& u) {
  if (!u.valid) return Kind::Other;
  if (in_ranges(case_table::cased_ranges(), u.cp)) return Kind::Cased;
  if (in_ranges(case_table::case_ignorable_ranges(), u.cp)) return Kind::Ignorable;
  return Kind::Other;
}

// Final_Sigma: a cased letter before (case-ignorable characters between) and
// no cased letter after (case-ignorable characters skipped).
bool is_final_sigma(const std::vector<Unit>& units, std::size_t at) {
  bool cased_before = false;
  for (std::size_t i = at; i-- > 0;) {
    const Kind k = kind_of(units[i]);
    if (k == Kind::Ignorable) continue;
    cased_before = k == Kind::Cased;
    break;
  }
  if (!cased_before) return false;
  for (std::size_t i = at + 1; i < units.size(); ++i) {
    const Kind k = kind_of(units[i]);
    if (k == Kind::Ignorable) continue;
    return k != Kind::Cased;
  }
  return true;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }
  const std::vector<Unit> units = decode(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Unit& u = units[i];
    if (!u.valid) {
      out.append(u.bytes);
    } else if (u.cp == kCapitalSigma && is_final_sigma(units, i)) {
      append_utf8(out, kFinalSigma);
    } else if (const auto* m = find_lower(u.cp)) {
      for (std::uint8_t k = 0; k < m->length; ++k) append_utf8(out, m->to[k]);
    } else {
      out.append(u.bytes);
    }
  }
  return out;
}

}  // namespace qlws
