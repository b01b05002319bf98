// The parts of InputFile that are the same on every platform; opening,
// reading and closing are in posix/ and win32/.
#include "platform/input_file.hpp"

#include <utility>

namespace qlws {

InputFile::~InputFile() { close(); }

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), size_(other.size_), kind_(other.kind_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kNoHandle);
    size_ = other.size_;
    kind_ = other.kind_;
  }
  return *this;
}

}  // namespace qlws
