// The access log's lines not yet in their files, in the order they were
// added, each run of lines marked with the day whose file it goes to. One
// string and one list of runs, both reused: once they have grown to what a
// second of traffic needs, adding a line allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qlws {

class PendingLines {
 public:
  struct Run {
    std::int64_t day;
    std::size_t end;  // offset in text() just past the run's last byte
  };

  // Adds `line` (complete, with its "\n") for the file of `day`.
  void add(std::int64_t day, std::string_view line);
  // Adds everything of `other` after what is here.
  void add(const PendingLines& other);
  // Drops the first `bytes` bytes (what a write got into the files).
  void consume(std::size_t bytes);
  void clear();
  void swap(PendingLines& other) noexcept;

  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  const std::string& text() const { return text_; }
  const std::vector<Run>& runs() const { return runs_; }

 private:
  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace qlws
