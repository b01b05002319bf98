// Which names may be served: the one rule for a path component or file name,
// shared by the services' request paths and the list-file operations. It
// follows Windows on every platform, so that no spelling Windows would
// normalise or open as a device can name a file.
#pragma once

#include <string_view>

namespace qlws {

enum class NameVerdict {
  Ok,
  // Never a valid name: ends in a dot or a space (Windows drops those and
  // would open another file), contains ":" (drives, alternate data streams),
  // a separator or a control character.
  Illegal,
  // A name Windows never opens as a file: a DOS device (CON, NUL, COM1, LPT¹,
  // "nul.txt", "con .txt", …) or one with < > " | ? *.
  NeverOpened,
};

// Verdict on one component. "", "." and ".." are left to the caller (Ok here).
NameVerdict classify_name_component(std::string_view component);

}  // namespace qlws
