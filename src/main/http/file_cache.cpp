#include "main/http/file_cache.hpp"

#include <chrono>
#include <memory>

namespace qlws {

namespace {

// A file's times have the clock's coarse granularity: two writes within one
// tick can leave the same size and times behind. A file last written that
// recently is served but not kept, so a stamp always stands for one content.
constexpr std::int64_t kSettleNs = 2'000'000'000;

bool settled(const FileStamp& stamp) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  return stamp.modified_ns < now - kSettleNs;
}

}  // namespace

FileCache::Found FileCache::find(const NativePath& path, const FileStamp& stamp) {
  const auto it = entries_.find(path);
  if (it == entries_.end()) return {};
  if (it->second.stamp != stamp) {
    bytes_ -= it->second.bytes->size();
    entries_.erase(it);
    return {};
  }
  it->second.last_use = ++uses_;
  return {it->second.bytes, it->second.real_name};
}

SharedBytes FileCache::keep(const NativePath& path, const FileStamp& stamp, std::string_view real_name,
                            std::string bytes) {
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  if (shared->size() > largest_file_ || shared->size() > capacity_ || !settled(stamp)) return shared;
  if (const auto old = entries_.find(path); old != entries_.end()) {
    bytes_ -= old->second.bytes->size();
    entries_.erase(old);
  }
  make_room(shared->size());
  entries_.emplace(path, Entry{stamp, shared, std::string(real_name), ++uses_});
  bytes_ += shared->size();
  return shared;
}

void FileCache::make_room(std::uint64_t needed) {
  while (!entries_.empty() && bytes_ + needed > capacity_) {
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.last_use < oldest->second.last_use) oldest = it;
    }
    bytes_ -= oldest->second.bytes->size();
    entries_.erase(oldest);
  }
}

}  // namespace qlws
