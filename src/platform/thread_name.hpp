// Names the calling thread for debuggers and process viewers (best effort).
#pragma once

#include <cstddef>
#include <string_view>

namespace qlws {

// Linux keeps at most 15 bytes; the name is cut there at a UTF-8 character
// boundary. Windows takes the whole name (SetThreadDescription, when present).
void set_current_thread_name(std::string_view utf8_name);

// The longest prefix of `text` of at most `max_bytes` bytes that does not
// split a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace qlws
