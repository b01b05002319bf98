/*
 * Text written to the stream is appended to a file and counted on the way. Single characters pass
 * through overflow into xsputn, blocks go there directly. Only sync, which a flush calls, compares
 * the count with the limit, so what is written between two flushes stays in one file.
 */
#include "main/console/log_file.hpp"

namespace qlws {

LogFileBuffer::LogFileBuffer(std::filesystem::path path, std::uintmax_t limit)
    : path_(std::move(path)), limit_(limit) {
  open();
}

std::filesystem::path LogFileBuffer::older_path() const {
  std::filesystem::path older = path_;
  // "run.log" becomes "run.1.log" in the same directory.
  older.replace_filename(path_.stem().native() + std::filesystem::path(".1").native() + path_.extension().native());
  return older;
}

void LogFileBuffer::open() {
  file_.open(path_, std::ios::binary | std::ios::app);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  size_ = ec ? 0 : size;
}

LogFileBuffer::int_type LogFileBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize LogFileBuffer::xsputn(const char* text, std::streamsize count) {
  if (!file_.is_open()) return count;  // nowhere to write: the run goes on
  file_.write(text, count);
  size_ += static_cast<std::uintmax_t>(count);
  return count;
}

int LogFileBuffer::sync() {
  if (!file_.is_open()) return 0;
  file_.flush();
  if (size_ >= limit_) {
    file_.close();
    std::error_code ec;
    // If the rename fails, open() appends to the same full file and the next flush tries again.
    std::filesystem::rename(path_, older_path(), ec);
    open();
  }
  return 0;
}

}  // namespace qlws
