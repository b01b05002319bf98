// What a command of a list file or a site says when the view it acts on has
// no row of that name (a tick rebuilt it, or the console named another).
#pragma once

#include <string>
#include <string_view>

#include "main/app/commands/outcome.hpp"

namespace qlws {

inline Outcome no_local_row(std::string_view rel_name) {
  return Outcome::failed("列表视图中没有“" + std::string(rel_name) + "”");
}

inline Outcome no_site_row(std::string_view name) {
  return Outcome::failed("站点视图中没有「" + std::string(name) + "」");
}

}  // namespace qlws
