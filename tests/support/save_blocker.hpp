// Makes every save of config.json fail while the object lives, and leaves
// everything else alone: on Linux no file can grow beyond a few bytes (the
// file size limit stands in for a full disk); on Windows another handle holds
// config.json without sharing it. Only the test's own thread may write files
// meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qlws::test {

class SaveBlocker {
 public:
  explicit SaveBlocker(const std::filesystem::path& program_dir);
  ~SaveBlocker();
  SaveBlocker(const SaveBlocker&) = delete;
  SaveBlocker& operator=(const SaveBlocker&) = delete;

  // Empty when saves now fail, otherwise why they could not be made to.
  const std::string& failure() const { return failure_; }

 private:
  std::string failure_;
  std::intptr_t handle_ = -1;       // Windows: the handle that holds config.json
  std::uint64_t saved_limit_ = 0;   // Linux: the soft file size limit to put back
  void (*saved_handler_)(int) = nullptr;
};

}  // namespace qlws::test
