#include "main/sites/site_name.hpp"

#include "common/text/utf8.hpp"
#include "common/text/whitespace.hpp"

namespace qlws {

namespace {

// Characters a Windows file name cannot hold, and the two separators.
constexpr std::string_view kForbidden = "\\/:*?\"<>|";

// Counts code points; an invalid byte sequence counts as one, as its U+FFFD would.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos, cp);
  return count;
}

}  // namespace

Result<std::string> validate_site_name(std::string_view text) {
  const std::string_view name = trim_white_space(text);
  if (name.empty()) return fail("站点名不能为空");
  if (character_count(name) > kSiteNameMaxChars) {
    return fail("站点名不超过 " + std::to_string(kSiteNameMaxChars) + " 字符");
  }
  if (name == "." || name == "..") return fail("站点名不合法");
  if (name.find_first_of(kForbidden) != std::string_view::npos) {
    return fail("站点名不能包含 \\ / : * ? \" < > |");
  }
  return std::string(name);
}

}  // namespace qlws
