#include "cloud/content/upload_content.hpp"

#include "cloud/content/fingerprint.hpp"
#include "cloud/content/list_names.hpp"
#include "cloud/content/list_text_rules.hpp"
#include "common/text/charset.hpp"
#include "common/text/utf8.hpp"

namespace qlws {
namespace {

// The bytes as UTF-8 text, or the refusal of a file that is no text at all.
Result<std::string> text_of(std::string_view bytes) {
  if (bytes.empty()) return fail("文件内容为空");
  if (bytes.size() > kListByteLimit) {
    return fail("超过云端上限 10KB（当前 " + std::to_string(bytes.size()) + " 字节）");
  }
  // UTF-16 text with any ASCII in it is refused here too: that is intended.
  if (bytes.find('\0') != std::string_view::npos) return fail("列表内容不能包含非法二进制字符");
  // Valid UTF-8 is not sniffed, so its byte-order mark stays in the text.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  auto decoded = decode_with_bom_sniffing(bytes, Encoding::kGbk, OnMalformed::kFail);
  if (!decoded) return fail("文件编码无法识别（非 UTF-8/GBK）");
  if (decoded->size() > kListByteLimit) return fail("转码后超过云端上限 10KB");
  return std::move(*decoded);
}

}  // namespace

Result<UploadContent> prepare_upload_bytes(std::string_view file_name, std::string_view bytes) {
  if (!is_txt_name(file_name)) return fail("云端当前仅同步 .txt 列表文件");
  auto text = text_of(bytes);
  if (!text) return fail(std::move(text.error()));
  if (auto valid = validate_list_text(*text); !valid) return fail(std::move(valid.error()));
  UploadContent content;
  content.fingerprint = content_fingerprint(*text);
  content.text = std::move(*text);
  content.cloud_name = cloud_name(file_name);
  return content;
}

}  // namespace qlws
