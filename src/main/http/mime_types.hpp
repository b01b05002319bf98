// File extension -> media type, from Debian's /etc/mime.types (generated at
// build time by tools/gen_mime_table.py).
#pragma once

#include <cstddef>
#include <string_view>

namespace qlws {

inline constexpr std::string_view kDefaultMediaType = "application/octet-stream";

// The media type for an extension (without the dot), compared without regard
// to ASCII case; empty when the extension is not in the table.
std::string_view media_type_for_extension(std::string_view extension);

// The media type for a file name by its last extension; "application/octet-stream"
// when it has none or an unknown one. A leading dot does not start an
// extension (".htaccess" has none).
std::string_view media_type_for_file_name(std::string_view file_name);

namespace mime_detail {
struct MimeEntry {
  std::string_view extension;  // lower case
  std::string_view media_type;
};
extern const MimeEntry kMimeEntries[];
extern const std::size_t kMimeEntryCount;
}  // namespace mime_detail

}  // namespace qlws
