// Hiding the token in failure texts.
#include "cloud/client/secret_redaction.hpp"

#include <algorithm>

namespace qlws {

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_json_space(text[pos])) ++pos;
  return pos;
}

// The raw string starting after the opening quote at `pos`, up to the closing
// quote or the end of the text.
std::string_view raw_string_at(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
  return text.substr(pos, std::min(end, text.size()) - pos);
}

}  // namespace

std::string redact(std::string text, std::span<const std::string> secrets) {
  // Longer secrets first, so that a secret inside another is not left as a stub.
  std::vector<std::string_view> ordered(secrets.begin(), secrets.end());
  std::ranges::sort(ordered, [](auto a, auto b) { return a.size() > b.size(); });
  for (const std::string_view secret : ordered) {
    if (secret.empty()) continue;
    for (std::size_t pos = text.find(secret); pos != std::string::npos;
         pos = text.find(secret, pos + kRedacted.size())) {
      text.replace(pos, secret.size(), kRedacted);
    }
  }
  return text;
}

std::vector<std::string> token_values_in(std::string_view body) {
  static constexpr std::string_view kName = "\"token\"";
  std::vector<std::string> found;
  for (std::size_t at = body.find(kName); at != std::string_view::npos;
       at = body.find(kName, at + 1)) {
    std::size_t pos = skip_space(body, at + kName.size());
    if (pos >= body.size() || body[pos] != ':') continue;
    pos = skip_space(body, pos + 1);
    if (pos >= body.size() || body[pos] != '"') continue;
    const std::string_view value = raw_string_at(body, pos + 1);
    if (!value.empty()) found.emplace_back(value);
  }
  return found;
}

}  // namespace qlws
