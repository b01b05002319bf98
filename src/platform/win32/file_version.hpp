// The version record of a program file: the file version in the fixed part
// of its VERSIONINFO resource, read with GetFileVersionInfoW and
// VerQueryValueW.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace qlws {

// "major.minor.patch" of the record's FILEVERSION (its fourth number is not
// part of the program's versions); the system's reason when the file has no
// record, "版本信息无效" when the record is malformed.
Result<std::string> program_file_version(const std::filesystem::path& path);

}  // namespace qlws
