// Cloud workers and the window thread writing config.json at the same time:
// no writer may undo another's change, and no reader sees a partial file.
#include <atomic>
#include <thread>

#include "settings/config_fixture.hpp"

namespace qlws::test {
namespace {

class ConfigConcurrency : public ConfigDirTest {};

std::string entry_name(int worker, int index) {
  std::string name = "w";
  name += std::to_string(worker);
  name += '/';
  name += std::to_string(index);
  name += ".txt";
  return name;
}

TEST_F(ConfigConcurrency, NoWriterUndoesAnother) {
  constexpr int kWorkers = 8;
  constexpr int kEntriesEach = 40;
  std::atomic<int> workers_left{kWorkers};
  std::atomic<int> failures{0};
  std::atomic<int> shrinking_reads{0};

  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kEntriesEach; ++i) {
        const std::string name = entry_name(w, i);
        auto added = update_config_file(dir(), [&](AppConfig& c) {
          c.cloud_map[name] = {static_cast<std::uint64_t>(w * 1000 + i), name, "h", 1};
        });
        if (!added) ++failures;
      }
      --workers_left;
    });
  }
  // The window thread: saves its working copy, which has no cloud map at all.
  AppConfig working;
  threads.emplace_back([&] {
    while (workers_left > 0) {
      working.record_visit(VisitKey("a.txt"));
      if (!save_config(working, dir())) ++failures;
    }
  });
  // A reader: the map only ever grows.
  threads.emplace_back([&] {
    std::size_t seen = 0;
    while (workers_left > 0) {
      const std::size_t now = load_config(dir()).cloud_map.size();
      if (now < seen) ++shrinking_reads;
      seen = now;
    }
  });
  for (auto& t : threads) t.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(shrinking_reads, 0);
  const AppConfig final_config = load_config(dir());
  ASSERT_EQ(final_config.cloud_map.size(), static_cast<std::size_t>(kWorkers * kEntriesEach));
  for (int w = 0; w < kWorkers; ++w) {
    for (int i = 0; i < kEntriesEach; ++i) {
      const std::string name = entry_name(w, i);
      ASSERT_TRUE(final_config.cloud_map.contains(name)) << name;
      EXPECT_EQ(final_config.cloud_map.at(name).id, static_cast<std::uint64_t>(w * 1000 + i));
    }
  }
  EXPECT_EQ(final_config.visit_counts, working.visit_counts);
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

}  // namespace
}  // namespace qlws::test
