// The crash dumps the window program writes when it crashes: one file per
// crash in the folder "崩溃转储" beside the program, named by the time of the
// crash (UTC+8) and the process id ("20250314-093005-4321.dmp"), so that the
// names sort by age. Only the newest few are kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qlws {

inline constexpr const char* kCrashDumpDirName = "崩溃转储";
inline constexpr std::size_t kCrashDumpsKept = 5;
// The longest a crashed process spends on its dump before it ends anyway (a
// lock the crash left held). Windows writes one in a second or two; Wine's
// dbghelp takes 10–20 s.
inline constexpr std::chrono::seconds kCrashDumpTimeLimit{60};

// The dumps among `names` (files of the folder) to remove so that at most
// `keep` remain, oldest first. Names that are not of a dump are left alone.
std::vector<std::string> dumps_to_remove(std::vector<std::string> names, std::size_t keep);

// The dump that process `pid` wrote, among `names`: the newest of its name.
std::optional<std::string> dump_of_process(const std::vector<std::string>& names, std::uint32_t pid);

}  // namespace qlws
