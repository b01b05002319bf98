/*
 * Maps a file name to a media type by lower-casing its last extension and binary-searching a
 * constant table. A miss comes back as an empty view, which the file-name lookup replaces with the
 * default type.
 */
#include "main/http/mime_types.hpp"

#include <algorithm>
#include <array>

#include "common/names/file_name_parts.hpp"
#include "common/text/ascii.hpp"

namespace qlws {

std::string_view media_type_for_extension(std::string_view extension) {
  // Every extension in the table is short; longer ones cannot match.
  std::array<char, 32> lowered{};
  if (extension.empty() || extension.size() > lowered.size()) return {};
  for (std::size_t i = 0; i < extension.size(); ++i) lowered[i] = ascii_lower(extension[i]);
  const std::string_view key(lowered.data(), extension.size());

  const auto* begin = mime_detail::kMimeEntries;
  const auto* end = begin + mime_detail::kMimeEntryCount;
  // The search needs the table sorted by extension in byte order. It yields the first entry not
  // below the key, possibly another extension, hence the equality check.
  const auto* found = std::lower_bound(
      begin, end, key, [](const mime_detail::MimeEntry& e, std::string_view k) { return e.extension < k; });
  if (found == end || found->extension != key) return {};
  return found->media_type;
}

std::string_view media_type_for_file_name(std::string_view file_name) {
  const std::string_view extension = split_extension(file_name).extension;
  // The extension still carries its dot, so size 1 means nothing follows it.
  if (extension.size() < 2) return kDefaultMediaType;
  const std::string_view type = media_type_for_extension(extension.substr(1));
  return type.empty() ? kDefaultMediaType : type;
}

}  // namespace qlws
