// Finding and reading a list file before its bytes are checked and converted.
#include "cloud/sync/prepare_upload.hpp"

#include "cloud/content/list_names.hpp"
#include "cloud/sync/list_file_io.hpp"
#include "list_files/list_names.hpp"

namespace qlws {

Result<UploadContent> prepare_upload(const std::filesystem::path& list_dir, std::string_view rel_name) {
  // The name refusal comes first and is worded by the byte pipeline itself.
  if (!is_txt_name(rel_name)) return prepare_upload_bytes(rel_name, {});
  auto path = resolve_list_path(list_dir, rel_name);
  if (!path) return fail(std::move(path.error()));
  auto bytes = read_file_bytes(*path);
  if (!bytes) return fail("读取失败：" + bytes.error());
  return prepare_upload_bytes(rel_name, *bytes);
}

}  // namespace qlws
