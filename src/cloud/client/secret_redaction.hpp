// The session token is a credential: no failure text of a cloud call may
// carry it, whether it came from the request, the service's answer, the
// excerpt of an answer or a parser's message. Every composed failure text is
// passed through here before it leaves the client.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlws {

inline constexpr std::string_view kRedacted = "***";

// `text` with every occurrence of every non-empty secret replaced by "***".
std::string redact(std::string text, std::span<const std::string> secrets);

// The raw text of every string value written after a member name "token"
// anywhere in `body`. The body need not be valid JSON: a value cut off by the
// end of the body counts up to that end, so that a truncated token is hidden
// as well.
std::vector<std::string> token_values_in(std::string_view body);

}  // namespace qlws
