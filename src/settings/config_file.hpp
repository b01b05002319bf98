// The settings files of the program directory as bytes, and the one lock
// through which every access to config.json in this process goes.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace qlws {

enum class FileRead {
  Missing,     // nothing at the path
  NotRegular,  // a directory or anything else that is not a regular file
  Failed,      // a regular file (or something at the path) that could not be read whole
  Read,        // read whole
};

struct FileBytes {
  FileRead state = FileRead::Missing;
  std::string bytes;  // when Read
  std::string error;  // when Failed: the system's text
};

// The whole content of `path`. A read that fails (too many open files, an I/O
// error, access denied) is told apart from a file that is missing or is not a
// regular file: only the last two may be replaced without losing anything.
FileBytes read_whole_file(const std::filesystem::path& path);

// Held for every read of config.json and for the whole of every
// read-change-write of it.
std::mutex& config_file_mutex();

}  // namespace qlws
