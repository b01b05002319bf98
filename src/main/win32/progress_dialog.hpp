// The download's progress as a task dialog: a bar (a moving one while the
// size is unknown), the bytes received so far and one button "取消". The
// dialog's own message loop keeps the main window painting and its 300 ms
// tick running while the download goes on.
#pragma once

#include <functional>

#include "main/update/download_progress.hpp"

namespace qlws::win {

class Win32ProgressDialog final : public ProgressPort {
 public:
  // `stop_wanted` is asked a few times a second while the dialog is open;
  // when it holds (the program is exiting) the download is cancelled as by
  // "取消".
  explicit Win32ProgressDialog(std::function<bool()> stop_wanted = {});

  // Modal to modal_owner() (to none when the dialog says so); returns when
  // the worker has finished. When the dialog cannot be shown, or the message
  // loop ends for WM_QUIT, the download is cancelled and this returns at once.
  void show_progress(const ProgressDialog& dialog, DownloadProgress& progress) override;

 private:
  std::function<bool()> stop_wanted_;
};

}  // namespace qlws::win
