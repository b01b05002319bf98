/*
 * Keeps the state of one download where a reading thread and a showing thread can both reach it.
 * The reader adds bytes and polls the cancel flag, while the other side takes whole copies, which
 * the free functions turn into a percentage and a line of text. One mutex guards it all, so a copy
 * never mixes two updates.
 */
#include "main/update/download_progress.hpp"

#include <cstdio>

namespace qlws {

void DownloadProgress::start(std::optional<std::uint64_t> total) {
  std::lock_guard lock(mutex_);
  // The finished and cancel_requested flags are left alone, so a cancel made before the answer's
  // head arrives still counts.
  state_.received = 0;
  state_.total = total;
}

void DownloadProgress::add(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  state_.received += bytes;
}

void DownloadProgress::finish() {
  std::lock_guard lock(mutex_);
  state_.finished = true;
}

bool DownloadProgress::cancel_requested() const {
  std::lock_guard lock(mutex_);
  return state_.cancel_requested;
}

ProgressSnapshot DownloadProgress::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void DownloadProgress::stop_on_cancel(HttpCancel& request) {
  std::lock_guard lock(mutex_);
  request_ = &request;
}

void DownloadProgress::cancel() {
  // The pointer is copied under the lock and used after its release, so the request's own cancel()
  // never runs with mutex_ held. The request is not owned and must outlive this call.
  HttpCancel* request = nullptr;
  {
    std::lock_guard lock(mutex_);
    state_.cancel_requested = true;
    request = request_;
  }
  // A read waiting on a stalled server ends now, not at the time limit.
  if (request) request->cancel();
}

std::optional<int> progress_percent(const ProgressSnapshot& s) {
  if (!s.total || *s.total == 0) return std::nullopt;
  if (s.received >= *s.total) return 100;
  // Integer division cuts the fraction: 2 of 3 bytes gives 200 / 3 = 66, and 100 appears only once
  // the whole total is in.
  return static_cast<int>(s.received * 100 / *s.total);
}

namespace {

// Bytes in the unit that keeps the number readable, one decimal above bytes.
std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  const char* units[] = {"KB", "MB", "GB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // 1572864 bytes start as 1536.0 KB and become 1.5 MB. GB is the last unit, so larger sizes just
  // grow in number.
  while (value >= 1024.0 && unit < 2) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

}  // namespace

std::string progress_text(const ProgressSnapshot& s) {
  std::string text = "已下载 " + size_text(s.received);
  if (const auto percent = progress_percent(s)) {
    text += " / " + size_text(*s.total) + "（" + std::to_string(*percent) + "%）";
  }
  return text;
}

}  // namespace qlws
