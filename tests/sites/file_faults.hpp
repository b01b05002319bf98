// File system states that make a site operation fail, for the failure tests.
// What can be provoked differs by system (root ignores permissions on Linux),
// so each helper says why it could not, and the test skips with that reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qlws::test {

// Keeps an existing file from being deleted while the object lives: immutable
// on Linux, held open without delete sharing on Windows.
class PinnedFile {
 public:
  explicit PinnedFile(std::filesystem::path file);
  ~PinnedFile();
  PinnedFile(const PinnedFile&) = delete;
  PinnedFile& operator=(const PinnedFile&) = delete;

  // Empty when the file is pinned, otherwise why it could not be.
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path file_;
  std::string failure_;
  std::intptr_t handle_ = -1;
};

// The length in bytes of the path the host kernel sees for `path` (under Wine
// the Unix path it maps to), or nothing when it cannot be told.
std::optional<std::size_t> host_path_length(const std::filesystem::path& path);

// The longest path the host kernel accepts, in bytes without the terminator.
inline constexpr std::size_t kHostPathMax = 4095;

}  // namespace qlws::test
