// Where a downloaded cloud list is written: a relative name derived from the
// list's own name (which comes from the service and is never trusted as a
// path), then the first free variant of it in the list directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// The list name trimmed, "\" read as "/", empty, "." and ".." parts dropped,
// the rest joined with "/"; "cloud_list.txt" when nothing is left, ".txt"
// appended when the last part has no extension.
std::string download_rel_name(std::string_view list_name);

// Writes `bytes` to a new file at `rel_name`, or else at the first free
// "{stem}_{n}{ext}" beside it for n = 1…999, and returns the relative name
// written ("/"-separated). Each file is created in one step with the check
// that nothing is there, so a file that appears meanwhile (another download
// of the same name, say) is never truncated: the search moves on past it.
// Errors: "非法文件名" for a name the list-file rules refuse or the list
// service could not serve, "无法生成可用文件名" when every variant is taken,
// "写入失败：{error}". The parent directory must exist.
[[nodiscard]] Result<std::string> write_free_list_file(const std::filesystem::path& list_dir,
                                                       const std::string& rel_name, std::string_view bytes);

}  // namespace qlws
