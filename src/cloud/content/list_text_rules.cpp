#include "cloud/content/list_text_rules.hpp"

#include <array>
#include <string>

#include "common/text/ascii.hpp"

namespace qlws {
namespace {

constexpr std::array<std::string_view, 6> kSchemeWords = {"https", "http", "ftp", "mailto", "data", "javascript"};

// The white space allowed between a scheme word and its colon. Vertical tab
// (U+000B) is deliberately not among them.
bool is_gap(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// True when `word` occurs anywhere in `lowered` (also inside a longer word, and
// overlapping an earlier occurrence) with only gap characters before a ":".
bool has_scheme(std::string_view lowered, std::string_view word) {
  for (std::size_t at = lowered.find(word); at != std::string_view::npos; at = lowered.find(word, at + 1)) {
    std::size_t next = at + word.size();
    while (next < lowered.size() && is_gap(lowered[next])) ++next;
    if (next < lowered.size() && lowered[next] == ':') return true;
  }
  return false;
}

}  // namespace

Status validate_list_text(std::string_view text) {
  if (text.empty()) return fail("列表内容不能为空");
  if (text.size() > kListByteLimit) return fail("列表内容不能超过 10KB");
  if (text.find('\0') != std::string_view::npos) return fail("列表内容不能包含非法二进制字符");
  const std::string lowered = ascii_lowered(text);
  if (lowered.find("www.") != std::string::npos) return fail("列表内容不允许包含外链");
  for (std::string_view word : kSchemeWords) {
    if (has_scheme(lowered, word)) return fail("列表内容不允许包含外链");
  }
  return {};
}

}  // namespace qlws
