// Makes reading a file fail while the object lives, the way a busy server
// sees it: on Linux every descriptor of the process is in use (EMFILE); on
// Windows another handle holds the file without sharing it. Only code of the
// test's own thread may run meanwhile: on Linux nothing can open any file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qlws::test {

class ReadBlocker {
 public:
  explicit ReadBlocker(const std::filesystem::path& file);
  ~ReadBlocker();
  ReadBlocker(const ReadBlocker&) = delete;
  ReadBlocker& operator=(const ReadBlocker&) = delete;

  // Empty when reads now fail, otherwise why they could not be made to.
  const std::string& failure() const { return failure_; }

 private:
  std::string failure_;
  std::intptr_t handle_ = -1;     // Windows: the handle that holds the file
  std::uint64_t saved_limit_ = 0;  // Linux: the soft descriptor limit to put back
};

}  // namespace qlws::test
