// Adding bytes at the end of a file that others may read, rename or remove
// while it is written: the access log's day files, which an operator opens
// in a viewer while the program goes on writing. The file is opened for one
// call and closed again, so a file moved away or deleted meanwhile is simply
// made anew at the next call.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

struct Appended {
  std::size_t bytes = 0;  // how many of the bytes are in the file
  Status status;          // the system's text when not all of them are
};

// Opens `path` for appending (creating it, never truncating it), writes
// `bytes` at its end and closes it. On Windows the file is opened sharing
// reading, writing and deletion, so a viewer that has it open neither stops
// the write nor is stopped by it. A write that fails midway says how much
// got in, so that the rest can be written later without repeating any of it.
[[nodiscard]] Appended append_to_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qlws
