// The service's log file: appended to across runs, and moved aside once full
// so that it never grows past its limit by more than one flush.
#include <gtest/gtest.h>

#include "main/console/log_file.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

TEST(LogFile, AppendsAcrossRunsAndMovesAsideWhenFull) {
  test::TempDir dir;
  const auto path = dir / "服务日志.txt";
  const auto older = dir / "服务日志.1.txt";
  {
    LogFile log(path, 100);
    ASSERT_TRUE(log.is_open());
    log << "第一次运行\n" << std::flush;
  }
  {
    LogFile log(path, 100);
    log << "第二次运行\n" << std::flush;
    EXPECT_EQ(test::read_file(path), "第一次运行\n第二次运行\n");
    EXPECT_FALSE(std::filesystem::exists(older));

    const std::string full(120, 'x');
    log << full << "\n" << std::flush;  // past the limit: this flush moves the file aside
    EXPECT_EQ(test::read_file(older), "第一次运行\n第二次运行\n" + full + "\n");
    log << "之后\n" << std::flush;
    EXPECT_EQ(test::read_file(path), "之后\n");

    log << full << "\n" << std::flush;  // the older one is replaced, not kept for ever
    EXPECT_EQ(test::read_file(older), "之后\n" + full + "\n");
    EXPECT_EQ(test::read_file(path), "");
  }
}

}  // namespace
}  // namespace qlws
