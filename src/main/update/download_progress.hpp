// A download that runs on a worker thread while the window thread shows its
// progress in a modal dialog. The worker reports bytes and asks whether to
// stop; the dialog polls a snapshot a few times a second and may cancel.
// The front end implements ProgressPort; its dialog runs a nested message
// loop, so the window keeps painting and App::tick() keeps running.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/https_client.hpp"

namespace qlws {

struct ProgressSnapshot {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;  // from Content-Length, when the server gave one
  bool finished = false;               // the worker is done: close the dialog
  bool cancel_requested = false;
};

// Shared between the worker and the dialog; every member is thread-safe.
class DownloadProgress {
 public:
  // The request that cancel() stops at once (set before the worker starts).
  void stop_on_cancel(HttpCancel& request);

  // Worker side.
  void start(std::optional<std::uint64_t> total);
  void add(std::uint64_t bytes);
  void finish();
  bool cancel_requested() const;

  // Dialog side.
  ProgressSnapshot snapshot() const;
  void cancel();

 private:
  mutable std::mutex mutex_;
  ProgressSnapshot state_;
  HttpCancel* request_ = nullptr;
};

// 0–100 when the total is known (and not 0), otherwise nothing.
std::optional<int> progress_percent(const ProgressSnapshot& s);

// "已下载 1.5 MB / 3.0 MB（50%）", or "已下载 1.5 MB" without a total.
std::string progress_text(const ProgressSnapshot& s);

struct ProgressDialog {
  std::string title;
  std::string instruction;
  bool owned = true;  // modal to the main window (false before it exists)
};

class ProgressPort {
 public:
  virtual ~ProgressPort() = default;
  // Shows a modal dialog with the title and instruction, a progress bar
  // (progress_percent, or a moving bar without one), progress_text as its
  // content and one button "取消", until the snapshot says finished. "取消",
  // Esc and the close box call progress.cancel(); the dialog stays until the
  // worker has finished. Returns when the dialog is closed.
  virtual void show_progress(const ProgressDialog& dialog, DownloadProgress& progress) = 0;
};

}  // namespace qlws
