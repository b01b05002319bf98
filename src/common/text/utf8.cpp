#include "common/text/utf8.hpp"

namespace qlws {

// The caller must ensure pos < s.size(), because the lead byte is read without a check.
bool next_code_point(std::string_view s, std::size_t& pos, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    cp = b0;
    ++pos;
    return true;
  }
  std::size_t need = 0;
  char32_t value = 0;
  // These bounds apply to the second byte and are narrowed for four lead bytes: E0 and F0 raise
  // the lower one to exclude overlong forms, ED lowers the upper one to exclude surrogates, and F4
  // lowers it to exclude values above U+10FFFF.
  unsigned char lower = 0x80, upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    cp = kReplacementChar;
    ++pos;
    return false;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 0; k < need; ++k, ++i) {
    if (i >= s.size() || byte(i) < lower || byte(i) > upper) {
      // The byte that broke the sequence is not consumed: E2 82 41 gives one U+FFFD and leaves pos
      // on 41, which the next call decodes as "A".
      cp = kReplacementChar;
      pos = i;  // the lead byte and the valid continuation bytes so far
      return false;
    }
    value = (value << 6) | (byte(i) & 0x3F);
    // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
    lower = 0x80;
    upper = 0xBF;
  }
  cp = value;
  pos = i;
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (!next_code_point(bytes, pos, cp)) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < bytes.size()) {
    next_code_point(bytes, pos, cp);
    append_utf8(out, cp);
  }
  return out;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string_view take_scalars(std::string_view text, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls on the lead byte of scalar n + 1, so the continuation bytes of the last kept
      // scalar stay with it.
      if (seen == n) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  return text.substr(0, end);
}

namespace {

template <class Unit>
std::string units_to_utf8(std::basic_string_view<Unit> units) {
  std::string out;
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = static_cast<char32_t>(units[i]);
    if constexpr (sizeof(Unit) == 2) {
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
        char32_t low = static_cast<char32_t>(units[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          ++i;
          continue;
        }
      }
    }
    append_utf8(out, u);  // lone surrogates become U+FFFD there
  }
  return out;
}

template <class Unit>
std::basic_string<Unit> utf8_to_units(std::string_view text) {
  std::basic_string<Unit> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    next_code_point(text, pos, cp);
    // A four-byte wchar_t holds any code point in one unit, so only two-byte units are split into
    // a pair.
    if (sizeof(Unit) == 2 && cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<Unit>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<Unit>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<Unit>(cp));
    }
  }
  return out;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view units) { return units_to_utf8(units); }
std::string wide_to_utf8(std::wstring_view units) { return units_to_utf8(units); }
std::u16string utf8_to_utf16(std::string_view text) { return utf8_to_units<char16_t>(text); }
std::wstring utf8_to_wide(std::string_view text) { return utf8_to_units<wchar_t>(text); }

}  // namespace qlws
