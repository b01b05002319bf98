// Names of list files as the cloud sees them: which files are synchronised at
// all, and the name a file's cloud copy carries.
#pragma once

#include <string>
#include <string_view>

namespace qlws {

// True when the file name's extension is exactly "txt", ignoring ASCII case
// (a.TXT yes; a.txt.bak, a, a.text and .txt no). Only the last path component
// counts, "/" and "\" both separating components.
bool is_txt_name(std::string_view name);

// The name cut to its first 100 Unicode scalar values, with every "\" turned
// into "/" on Windows, where it separates components. On Linux a backslash
// is part of a file's own name and stays, so that a file named sub\a.txt
// never takes over the cloud list of sub/a.txt. `name` must be valid UTF-8.
std::string cloud_name(std::string_view name);

}  // namespace qlws
