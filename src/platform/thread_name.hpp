// Names the calling thread for debuggers and process viewers (best effort).
#pragma once

#include <string_view>

namespace qlws {

// Linux keeps at most 15 bytes; the name is cut there at a UTF-8 character
// boundary. Windows takes the whole name (SetThreadDescription, when present).
void set_current_thread_name(std::string_view utf8_name);

}  // namespace qlws
