// The embedded program icon: the committed .ico, seven 32-bit RGBA PNG images.
#include <gtest/gtest.h>

#include <cstdint>

#include "main/program_icon.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

// Starts at the last byte, the most significant one: the bytes 07 00 give 7. The cast keeps bytes
// from 0x80 up from being sign-extended where char is signed.
std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// PNG stores its numbers with the most significant byte first: 00 00 01 00 is 256.
std::uint32_t big(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(ProgramIcon, IsTheCommittedIconFile) {
  EXPECT_EQ(program_icon_bytes(), read_file(std::filesystem::path(QLWS_SOURCE_DIR) / "resources" /
                                            "program_icon.ico"));
}

TEST(ProgramIcon, HoldsSevenRgbaPngImagesFrom16To256Pixels) {
  const std::string_view ico = program_icon_bytes();
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(little(ico, 0, 2), 0u);  // reserved
  EXPECT_EQ(little(ico, 2, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(little(ico, 4, 2), 7u);
  const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 128, 256};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(sizes[i]);
    // A header of 6 bytes, then 16 per directory entry: the third starts at 38.
    const std::size_t entry = 6 + 16 * i;
    // One byte cannot hold 256, so the format writes it as 0.
    const std::uint32_t side = little(ico, entry, 1) == 0 ? 256 : little(ico, entry, 1);
    EXPECT_EQ(side, sizes[i]);
    EXPECT_EQ(little(ico, entry + 6, 2), 32u);  // bits per pixel
    const std::uint32_t length = little(ico, entry + 8, 4);
    const std::uint32_t offset = little(ico, entry + 12, 4);
    // Added in 64 bits, so that two large values cannot wrap round and pass the check.
    ASSERT_LE(std::uint64_t{offset} + length, ico.size());
    const std::string_view png = ico.substr(offset, length);
    // The 8-byte signature and the complete IHDR chunk of 25 bytes, which covers each fixed
    // position read below.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(big(png, 16), sizes[i]);
    EXPECT_EQ(big(png, 20), sizes[i]);
    EXPECT_EQ(static_cast<unsigned char>(png[24]), 8);  // bits per channel
    EXPECT_EQ(static_cast<unsigned char>(png[25]), 6);  // RGBA
  }
}

}  // namespace
}  // namespace qlws::test
