// Replacing a file so that a crash, a kill or a full disk leaves either the
// old content or the new one, never a truncated file: the bytes go to a fresh
// file in the same directory, are flushed to the disk, and that file is then
// renamed over the target.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// New content for `target`, already written and flushed to a temporary file
// beside it, not yet in place. commit() renames it over the target; a staged
// file that is dropped uncommitted is removed. Lets a caller write the new
// content first and only then move anything else (an old file aside, say).
class StagedFile {
 public:
  // Writes `bytes` to a new temporary file beside `target`; the error is the
  // system's text, and no temporary file is left behind then.
  [[nodiscard]] static Result<StagedFile> write(const std::filesystem::path& target, std::string_view bytes);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Renames the temporary file over the target. On failure the temporary
  // file is removed and the target is untouched.
  [[nodiscard]] Status commit();

 private:
  StagedFile(std::filesystem::path temp, std::filesystem::path target);
  void discard();

  std::filesystem::path temp_;
  std::filesystem::path target_;
};

// Writes `bytes` as the whole content of `target`. On failure the old file is
// untouched, the temporary file is removed, and the error is the system's text.
[[nodiscard]] Status replace_file_contents(const std::filesystem::path& target,
                                           std::string_view bytes);

// Renames `from` to `to`, replacing a file already at `to`.
[[nodiscard]] Status rename_replacing(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// The name prefix of the temporary files written beside `target`
// ("{target file name}.tmp-").
std::string temporary_name_prefix(const std::filesystem::path& target);

// Removes the temporary files that a process killed between writing and
// renaming left beside `target`. Only for a moment at which no other writer
// of `target` can be running (start-up, under the instance lock).
void remove_stale_temporary_files(const std::filesystem::path& target);

// Platform part of StagedFile: a new temporary file beside `target` holding
// `bytes`, flushed to the disk; its path, or the system's text.
[[nodiscard]] Result<std::filesystem::path> write_temporary_file(const std::filesystem::path& target,
                                                                 std::string_view bytes);

}  // namespace qlws
