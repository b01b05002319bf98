// A file name's stem and extension, split the one way every part of the
// program uses: at the last dot, unless that dot leads the name (".txt" and
// ".hidden" are stems without an extension). The extension keeps its dot, so
// "a." has the extension "." and stem + extension is always the whole name.
#pragma once

#include <string_view>

namespace qlws {

struct FileNameParts {
  std::string_view stem;
  std::string_view extension;  // "" or starting with "."
};

inline FileNameParts split_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {file_name, {}};
  return {file_name.substr(0, dot), file_name.substr(dot)};
}

}  // namespace qlws
