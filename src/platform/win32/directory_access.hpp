// Rights of an account on a directory, through the system's security API.
// Windows-only.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace qlws {

// Lets the account `sid` read, write, create and delete in `dir` and in all
// it holds, now and later (inherited), as the Modify right does; no right to
// change permissions or owners.
Status grant_directory_access(const std::filesystem::path& dir, const std::string& sid);

// Takes back every right that `dir` grants `sid` explicitly.
Status revoke_directory_access(const std::filesystem::path& dir, const std::string& sid);

}  // namespace qlws
