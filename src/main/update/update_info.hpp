// The update manifest the maker publishes, and the version rule that decides
// whether it names a newer program.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

struct UpdateInfo {
  std::string version;  // not empty after trimming
  std::string url;      // address of the new executable; may be empty
  std::string notes;    // shown in the offer, as received
  std::string pub_date;
};

// Reads the manifest: an object whose `version` is a string and whose `url`,
// `notes` and `pub_date` are strings when present. Unknown members are
// ignored; a null or any other type where a string belongs is refused. The
// error names the member (or the JSON syntax fault). An empty `version` is
// accepted here: the update check reports it with its own words.
Result<UpdateInfo> parse_update_info(std::string_view json);

struct VersionTriple {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};

// Trims, drops leading "v" then leading "V" characters, splits at every
// character that is not an ASCII digit and reads the first three pieces;
// a piece too large for 32 bits and a missing piece count as 0.
VersionTriple parse_version(std::string_view text);

// True when `candidate` is a later version than `current` (never a downgrade).
bool is_newer_version(std::string_view candidate, std::string_view current);

// "V{major}.{minor}": "1.9.0" shows as V1.9.
std::string display_version(std::string_view text);

}  // namespace qlws
