// UTF-8 and UTF-16 helpers. Text inside the program is UTF-8 std::string;
// these convert at the edges and replace what cannot be converted by U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qlws {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos` and advances `pos`. On an invalid sequence it
// advances over the maximal ill-formed subpart (as the WHATWG decoder does),
// sets `cp` to U+FFFD and returns false.
bool next_code_point(std::string_view text, std::size_t& pos, char32_t& cp);

void append_utf8(std::string& out, char32_t cp);

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Number of Unicode scalar values (the text must be valid UTF-8).
std::size_t scalar_count(std::string_view text);

// The first `n` scalar values of `text`.
std::string_view take_scalars(std::string_view text, std::size_t n);

// The longest prefix of `text` of at most `max_bytes` bytes that does not
// split a UTF-8 sequence. It steps back over three continuation bytes at
// most, the most a character has: a longer run is not UTF-8 anyway, and the
// prefix stays within three bytes of `max_bytes` whatever the text.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// What follows text from outside that was cut to a limit, in the activity
// log and the access log alike.
inline constexpr std::string_view kCutMark = "…（已截断）";

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);
std::string wide_to_utf8(std::wstring_view units);  // wchar_t as UTF-16 or UTF-32

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
std::wstring utf8_to_wide(std::string_view text);

}  // namespace qlws
