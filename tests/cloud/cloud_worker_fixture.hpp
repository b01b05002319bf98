// A program directory with its list directory, the fake cloud service logged
// in, and the event queue the workers report to. Workers are run on the test
// thread (they are plain functions) unless a test starts them as threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "cloud/cloud_event.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "common/paths.hpp"
#include "settings/app_config.hpp"
#include "support/fake_cloud_service.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {

class CloudWorkerTest : public ::testing::Test {
 protected:
  // config.json holds the session the workers run in, as the program's does.
  CloudWorkerTest() : settings_(cloud_.logged_in_settings()) {
    AppConfig session;
    session.cloud_mode = true;
    session.list_token = settings_.list_token;
    session.api_base = settings_.api_base;
    session.cloud_base = settings_.cloud_base;
    EXPECT_TRUE(save_config(session, program_dir()));
  }

  const std::filesystem::path& program_dir() const { return dir_.path(); }
  std::filesystem::path list_dir() const { return dir_ / "列表目录"; }
  void put_list(std::string_view rel_name, std::string_view bytes) const {
    write_file(list_dir() / path_from_utf8(rel_name), bytes);
  }
  std::string list_text(std::string_view rel_name) const { return read_file(list_dir() / path_from_utf8(rel_name)); }
  bool list_exists(std::string_view rel_name) const {
    return std::filesystem::exists(list_dir() / path_from_utf8(rel_name));
  }
  AppConfig config() const { return load_config(program_dir()); }
  // A store of the cloud records as config.json holds them now, as a run
  // that starts now has one. Workers that run at once share one store.
  SharedCloudRecords records() const { return CloudRecordStore::open(program_dir()); }

  // The one event the worker sent, which must be an E.
  template <class E>
  E only_event() {
    auto events = events_.drain();
    EXPECT_EQ(events.size(), 1u);
    if (events.empty() || !std::holds_alternative<E>(events.front())) {
      ADD_FAILURE() << "the worker did not send the expected event";
      return E{};
    }
    return std::get<E>(std::move(events.front()));
  }

  // Waits for `count` events from worker threads; gives up after a minute.
  std::vector<CloudEvent> wait_for_events(std::size_t count) {
    std::vector<CloudEvent> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (auto event = events_.try_receive()) {
        got.push_back(std::move(*event));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    EXPECT_EQ(got.size(), count) << "workers did not report in time";
    return got;
  }

  SyncFinished run_sync_all(const CloudSettings& s) {
    sync_all(s, records(), list_dir(), events_.sender());
    return only_event<SyncFinished>();
  }
  SyncFinished run_sync_all() { return run_sync_all(settings_); }
  FileSynced run_sync_one(const std::string& name) {
    sync_one(settings_, records(), list_dir(), name, events_.sender());
    return only_event<FileSynced>();
  }

  FakeCloudService cloud_;
  CloudSettings settings_;
  Channel<CloudEvent> events_;

 private:
  TempDir dir_;
};

}  // namespace qlws::test
