// The key of a visit counter in config.json: the path a service answered,
// relative to its root, "/"-separated (with_forward_slashes), and for a site
// under "site:{name}/". Made only through this type, so the slash rule is
// applied once, wherever a visit is recorded, moved, forgotten or looked up.
#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "common/names/forward_slashes.hpp"

namespace qlws {

class VisitKey {
 public:
  // A path of the list service (a list file's rel_name).
  explicit VisitKey(std::string_view path) : text_(with_forward_slashes(path)) {}
  // A path of the site `site`.
  static VisitKey of_site(std::string_view site, std::string_view path) {
    return VisitKey("site:" + std::string(site) + "/" + std::string(path));
  }

  const std::string& text() const { return text_; }
  auto operator<=>(const VisitKey&) const = default;

 private:
  std::string text_;
};

}  // namespace qlws
