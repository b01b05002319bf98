// From a list file in the list directory to the text that is uploaded.
#pragma once

#include <filesystem>
#include <string_view>

#include "cloud/content/upload_content.hpp"
#include "common/result.hpp"

namespace qlws {

// Refuses a name that is not a .txt name, then a name the list-file rules
// refuse, then a file that cannot be read ("读取失败：{error}"), then whatever
// prepare_upload_bytes refuses. The local file is never changed.
[[nodiscard]] Result<UploadContent> prepare_upload(const std::filesystem::path& list_dir,
                                                   std::string_view rel_name);

}  // namespace qlws
