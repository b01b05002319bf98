// The stdin reader keeps off the terminal while it is held, so that an
// editor in the foreground gets every keystroke. Stdin is a pipe here.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "main/console/line_input.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;

void write_all(int fd, std::string_view text) {
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(StdinReader, HeldReadingLeavesTheInputToTheOtherProgram) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_GE(dup2(pipe_ends[0], STDIN_FILENO), 0);
  close(pipe_ends[0]);

  auto input = std::make_shared<LineInput>();
  std::thread reader([input] { read_stdin_lines(*input); });

  write_all(pipe_ends[1], "one\n");
  EXPECT_EQ(input->next(10s), "one");

  input->hold_reading();
  write_all(pipe_ends[1], "two\n");
  char buffer[16];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);  // the editor's read
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "two\n");
  input->release_reading();

  write_all(pipe_ends[1], "three\r\nfour");
  close(pipe_ends[1]);
  reader.join();  // the end of input ends the thread
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);

  EXPECT_EQ(input->next(0ms), "three");
  EXPECT_EQ(input->next(0ms), "four");
  EXPECT_TRUE(input->at_end());
}

}  // namespace
}  // namespace qlws
