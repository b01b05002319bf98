// The checks and conversion that turn a list file's bytes into the text that
// is uploaded. Finding and reading the file is the caller's business; this
// code needs no file system.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

struct UploadContent {
  std::string text;         // UTF-8
  std::string fingerprint;  // content_fingerprint(text)
  std::string cloud_name;   // cloud_name(file_name)
};

// Refuses a name that is not a .txt name, empty or oversized files, files with
// a 0x00 byte, bytes that are neither UTF-8 nor (after byte-order-mark
// sniffing) UTF-16 or GBK, and text the list rules refuse. Valid UTF-8 is
// taken as it stands, a leading byte-order mark included.
[[nodiscard]] Result<UploadContent> prepare_upload_bytes(std::string_view file_name, std::string_view bytes);

}  // namespace qlws
