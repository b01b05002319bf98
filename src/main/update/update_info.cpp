/*
 * Reads the manifest's JSON into UpdateInfo and gives version texts a numeric meaning. Parsing
 * fails with a message on broken JSON or a member of the wrong type, whereas version reading never
 * fails and falls back to zeros. Comparison and display both rest on the same three-number
 * reading, so they agree on what a text means.
 */
#include "main/update/update_info.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "common/text/whitespace.hpp"

namespace qlws {

namespace {

using Json = nlohmann::json;

std::string type_word(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "an integer";
    case Json::value_t::number_float: return "a floating-point number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// Copies the string member `key` into `out`; absent is fine unless required.
Status string_member(const Json& object, const char* key, std::string& out, bool required) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (!required) return {};
    return fail(std::string("missing field `") + key + "`");
  }
  // An explicit null counts as present, so "notes": null is refused even though notes may be
  // absent. An absent optional member leaves `out` untouched.
  if (!it->is_string()) {
    return fail("invalid type: " + type_word(*it) + ", expected a string at `" + key + "`");
  }
  out = it->get<std::string>();
  return {};
}

// The parser's message without its "[json.exception...] " tag.
std::string parser_message(const Json::exception& e) {
  // "[json.exception.parse_error.101] parse error at …" becomes "parse error at …"; a message
  // without the tag passes unchanged.
  std::string_view text = e.what();
  if (text.starts_with('[')) {
    const auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

// Expects digits only. 4294967295 still fits, while 4294967296 overflows and counts as 0 instead
// of failing the whole version.
std::uint32_t piece_value(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;  // too large
  return value;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<UpdateInfo> parse_update_info(std::string_view json) {
  Json value;
  try {
    value = Json::parse(json.begin(), json.end());
  } catch (const Json::exception& e) {
    return fail(parser_message(e));
  }
  if (!value.is_object()) {
    return fail("invalid type: " + type_word(value) + ", expected struct UpdateInfo");
  }
  UpdateInfo info;
  Status ok = string_member(value, "version", info.version, true);
  // Each step runs only if the one before succeeded, so the message names the first bad member in
  // this order. An absent url is accepted here and stays empty; run_update reports it when the
  // download is tried.
  if (ok) ok = string_member(value, "url", info.url, false);
  if (ok) ok = string_member(value, "notes", info.notes, false);
  if (ok) ok = string_member(value, "pub_date", info.pub_date, false);
  if (!ok) return fail(ok.error());
  return info;
}

VersionTriple parse_version(std::string_view text) {
  text = trim_white_space(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  while (text.starts_with('V')) text.remove_prefix(1);
  std::uint32_t pieces[3] = {0, 0, 0};
  std::size_t count = 0;
  std::size_t i = 0;
  // Anything but a digit only separates numbers, and reading stops after the third: "v1.2.3-beta4"
  // gives 1, 2, 3, and "2.5" gives 2, 5, 0. A text without digits gives 0, 0, 0.
  while (i < text.size() && count < 3) {
    if (!is_digit(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_digit(text[end])) ++end;
    pieces[count++] = piece_value(text.substr(i, end - i));
    i = end;
  }
  return {pieces[0], pieces[1], pieces[2]};
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  // Suffixes do not count: "1.2.3-beta" and "1.2.3" read alike, so neither is newer than the
  // other.
  return parse_version(candidate) > parse_version(current);
}

std::string display_version(std::string_view text) {
  const VersionTriple v = parse_version(text);
  // The patch number is dropped, so 1.4.2 and 1.4.3 both show as V1.4 although the second is
  // newer.
  return "V" + std::to_string(v.major) + "." + std::to_string(v.minor);
}

}  // namespace qlws
