// The settings files of the program directory as bytes, and the one lock
// through which every access to config.json in this process goes.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace qlws {

enum class FileRead { Missing, Unreadable, Read };

struct FileBytes {
  FileRead state = FileRead::Missing;
  std::string bytes;
};

// The whole content of `path`. A directory or anything else that is not a
// regular file counts as unreadable.
FileBytes read_whole_file(const std::filesystem::path& path);

// Held for every read of config.json and for the whole of every
// read-change-write of it.
std::mutex& config_file_mutex();

}  // namespace qlws
