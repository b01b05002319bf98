// The part of the file replacement that is the same on every platform.
#include "platform/durable_file.hpp"

#include <system_error>
#include <utility>

#include "common/paths.hpp"

namespace qlws {

// Takes over a temporary file that already exists on disk; from here on this object is responsible
// for renaming or removing it.
StagedFile::StagedFile(std::filesystem::path temp, std::filesystem::path target)
    : temp_(std::move(temp)), target_(std::move(target)) {}

// Empties the source's temp_ explicitly, since a moved-from path has no guaranteed value; a name
// left there would let the source's destructor delete the file this object now owns.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_(std::exchange(other.temp_, {})), target_(std::move(other.target_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // Deletes the uncommitted file this object still holds, because overwriting temp_ would lose
    // its name and leave it on disk.
    discard();
    temp_ = std::exchange(other.temp_, {});
    target_ = std::move(other.target_);
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  // An empty temp_ means nothing is owned: the file was committed, discarded or moved to another
  // object.
  if (temp_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(temp_, ignored);
  temp_.clear();
}

Result<StagedFile> StagedFile::write(const std::filesystem::path& target, std::string_view bytes) {
  auto temp = write_temporary_file(target, bytes);
  if (!temp) return fail(std::move(temp.error()));
  return StagedFile(std::move(*temp), target);
}

Status StagedFile::commit() {
  if (temp_.empty()) return fail("临时文件已不存在");
  Status renamed = rename_replacing(temp_, target_);
  if (renamed) {
    // The name is gone after the rename; clearing it makes the destructor do nothing and a second
    // commit() fail.
    temp_.clear();
  } else {
    discard();
  }
  return renamed;
}

Status replace_file_contents(const std::filesystem::path& target, std::string_view bytes) {
  auto staged = StagedFile::write(target, bytes);
  if (!staged) return fail(std::move(staged.error()));
  return staged->commit();
}

std::string temporary_name_prefix(const std::filesystem::path& target) {
  return path_to_utf8(target.filename()) + ".tmp-";
}

void remove_stale_temporary_files(const std::filesystem::path& target) {
  const std::string prefix = temporary_name_prefix(target);
  std::error_code ec;
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  std::filesystem::directory_iterator it(dir, ec);
  // A directory that cannot be opened sets ec and skips the loop; an error while advancing ends
  // it.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!path_to_utf8(it->path().filename()).starts_with(prefix)) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

}  // namespace qlws
