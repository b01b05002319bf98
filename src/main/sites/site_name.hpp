// The rule for a site's name, which is also the name of its directory under
// the web directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

inline constexpr std::size_t kSiteNameMaxChars = 64;

// The typed text trimmed of white space, or why it cannot name a site. Control
// characters and names Windows reserves pass here; creating the directory
// refuses them later.
[[nodiscard]] Result<std::string> validate_site_name(std::string_view text);

}  // namespace qlws
