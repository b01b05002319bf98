// From a list file's bytes to the upload: each input gives either a refusal
// or the fingerprint of the text it becomes. The fingerprints were computed
// outside this program from the expected UTF-8 text (see fingerprint_test.cpp),
// so a pass also proves the decoded text.
#include <gtest/gtest.h>

#include <string>

#include "cloud/content/upload_content.hpp"

namespace qlws {
namespace {

// Feeds raw file bytes and a file name to prepare_upload_bytes and checks what comes back. The
// table test compares the refusal text or the fingerprint, while the second test reads the text
// and the cloud name directly. Inputs are built by small helpers, since GBK, UTF-16 and zero bytes
// cannot be written as ordinary text literals. Nothing mutable is shared between the tests.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Taking the array by reference keeps its length N, which counts the terminator, so N - 1 bytes
// survive with inner zeros: "abc\0" has N = 5 and gives 4 bytes. Converting the literal straight
// to std::string would stop at the first zero and give 3.
template <std::size_t N>
std::string b(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

const std::string kGbkA = "\xB0\xA1";  // 啊 in GBK, three bytes in UTF-8

TEST(PrepareUploadBytes, RefusesOrFingerprints) {
  const std::string binary = "列表内容不能包含非法二进制字符";
  const std::string unknown = "文件编码无法识别（非 UTF-8/GBK）";
  // The limit of 10240 applies to the raw bytes and again after conversion: 3413 GBK pairs plus
  // "x" are 6827 bytes, then 3413 * 3 + 1 = 10240 and pass, while one more "x" is refused. The
  // UTF-16 row with "A" is refused for its zero byte, whereas Chinese alone has none and is
  // decoded. Its literal is split after \xFE because a following A would be read as another hex
  // digit.
  struct Case {
    const char* what;
    std::string name, bytes;
    std::string refusal, fingerprint;  // exactly one is set
  } cases[] = {
      {"not a txt name", "a.txt.bak", "abc", "云端当前仅同步 .txt 列表文件", ""},
      {"no extension, empty", "a", "", "云端当前仅同步 .txt 列表文件", ""},
      {"empty file", "a.txt", "", "文件内容为空", ""},
      {"10240 bytes", "a.txt", std::string(10240, 'x'), "", "57c1a18dd1f3cffc"},
      {"10241 bytes", "a.txt", std::string(10241, 'x'), "超过云端上限 10KB（当前 10241 字节）", ""},
      {"size before binary", "a.txt", std::string(10241, '\0'), "超过云端上限 10KB（当前 10241 字节）", ""},
      {"a 0x00 byte", "a.txt", b("abc\0"), binary, ""},
      {"UTF-16LE with ASCII", "a.txt", b("\xFF\xFE" "A\0\x2D\x4E"), binary, ""},
      {"UTF-16LE, only Chinese", "a.txt", b("\xFF\xFE\x2D\x4E\x87\x65\x17\x52\x68\x88"), "", "87aa0b61a291efb4"},
      {"UTF-16BE, only Chinese", "a.txt", b("\xFE\xFF\x4E\x2D\x65\x87"), "", "b3c12053e7cec356"},
      {"mark FF FE alone", "a.txt", b("\xFF\xFE"), "列表内容不能为空", ""},
      {"UTF-16 lone surrogate", "a.txt", b("\xFF\xFE\x2D\x4E\x3D\xD8"), unknown, ""},
      {"UTF-16 odd final byte", "a.txt", b("\xFF\xFE\x2D\x4E\x87"), unknown, ""},
      {"GBK without mark", "a.txt", b("\xD6\xD0\xCE\xC4"), "", "b3c12053e7cec356"},
      {"GBK 6000 bytes", "a.txt", repeat(kGbkA, 3000), "", "db69db1a957264ca"},
      {"GBK to exactly 10240", "a.txt", repeat(kGbkA, 3413) + "x", "", "d16d1dadbcfb86af"},
      {"GBK to 10241", "a.txt", repeat(kGbkA, 3413) + "xx", "转码后超过云端上限 10KB", ""},
      {"GBK 8000 bytes", "a.txt", repeat(kGbkA, 4000), "转码后超过云端上限 10KB", ""},
      {"GBK malformed", "a.txt", kGbkA + "\xFF", unknown, ""},
      {"GBK cut short", "a.txt", kGbkA + "\xB0", unknown, ""},
      {"UTF-8 mark, then GBK", "a.txt", "\xEF\xBB\xBF" + kGbkA, unknown, ""},
      {"GBK with a link", "a.txt", kGbkA + " http://x", "列表内容不允许包含外链", ""},
      {"UTF-8 with mark", "a.txt", "\xEF\xBB\xBF[server]\nname=一区\n", "", "bc7ceefb4d6b5543"},
      {"UTF-8 without mark", "a.txt", "[server]\nname=一区\n", "", "70ac50a00287e9da"},
      {"UTF-8 with a link", "a.txt", "Data:", "列表内容不允许包含外链", ""},
  };
  for (const auto& c : cases) {
    const auto result = prepare_upload_bytes(c.name, c.bytes);
    // A row with a refusal must fail with exactly that text; an empty refusal means the upload
    // must succeed.
    if (!c.refusal.empty()) {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), c.refusal) << c.what;
    } else {
      ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error();
      EXPECT_EQ(result->fingerprint, c.fingerprint) << c.what;
    }
  }
}

TEST(PrepareUploadBytes, GivesTextAndCloudName) {
  const auto upload = prepare_upload_bytes("sub/abc.txt", "\xEF\xBB\xBF" "一区");
  ASSERT_TRUE(upload.has_value()) << upload.error();
  EXPECT_EQ(upload->text, "\xEF\xBB\xBF" "一区");  // valid UTF-8 keeps its mark
  EXPECT_EQ(upload->cloud_name, "sub/abc.txt");

  // GBK input comes out as UTF-8, B0 A1 becoming the three bytes of 啊, and the fingerprint is that
  // of the converted text. The extension check accepts capitals, and the cloud name keeps them.
  const auto gbk = prepare_upload_bytes("a.TXT", kGbkA + " ok");
  ASSERT_TRUE(gbk.has_value()) << gbk.error();
  EXPECT_EQ(gbk->text, "啊 ok");
  EXPECT_EQ(gbk->fingerprint, "488dd8df34afbd0e");
  EXPECT_EQ(gbk->cloud_name, "a.TXT");
}

}  // namespace
}  // namespace qlws
