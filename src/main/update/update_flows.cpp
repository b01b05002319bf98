/*
 * Runs the update conversation on the window thread, from an offer or an operator's request to the
 * replacement itself. Both entry points share busy_, because the dialogs they open keep handling
 * messages and can let a second call in while the first is still on the stack. A wrapper around
 * the progress port records whether a download is showing, which decides the wording of the
 * refusal.
 */
#include "main/update/update_flows.hpp"

namespace qlws {

namespace {

void message_box(DialogPort& dialogs, const std::string& text, DialogIcon icon, bool owned) {
  TaskDialog dialog;
  dialog.title = "检查更新";
  dialog.content = text;
  dialog.icon = icon;
  dialog.buttons = {{1, "确定"}};
  dialog.default_button = 1;
  dialog.owned = owned;
  dialogs.show_task_dialog(dialog);
}

}  // namespace

void UpdateFlows::DownloadWatch::show_progress(const ProgressDialog& dialog, DownloadProgress& progress) {
  running_ = true;
  // The destructor clears the flag on every way out, an exception from the dialog included.
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};
  shown_.show_progress(dialog, progress);
}

std::string self_update_off_line(const std::string& reason) { return "自动更新已关闭：" + reason; }

// download_ is declared before env_, so it is built from env.progress before env is moved away.
UpdateFlows::UpdateFlows(UpdateEnvironment env, UpdateChecker check)
    : download_(std::make_unique<DownloadWatch>(env.progress)), env_(std::move(env)), check_(std::move(check)) {
  // This rebinds the reference wrapper, so run_update's downloads go through the watch. The watch
  // lives on the heap and keeps its address if this object is moved.
  env_.progress = *download_;
}

// The outer optional tells whether the question was asked, the inner one holds the answer; "can
// update" is thus remembered as well as a reason.
std::optional<std::string> UpdateFlows::unavailable() {
  // The running program's signature does not change while it runs.
  if (!unavailable_) unavailable_ = self_update_unavailable(env_.platform, env_.trusted_publisher);
  return *unavailable_;
}

UpdateOutcome UpdateFlows::offer(const UpdateInfo& info) {
  // Nothing is offered that would be refused after "开始更新".
  if (busy_ || unavailable()) return UpdateOutcome::Declined;
  busy_ = true;
  const UpdateOutcome outcome = run_update(env_, info);
  busy_ = false;
  return outcome;
}

void UpdateFlows::check_on_request(ActivityLog& log) {
  if (busy_) {
    log.append(LogLevel::Progress, download_->running() ? "正在下载更新，请稍候…"
                                                        : "上一次检查更新尚未结束，请先处理已打开的更新对话框");
    return;
  }
  busy_ = true;
  const std::string current = display_version(env_.current_version);
  if (const auto reason = unavailable()) {
    const std::string line = self_update_off_line(*reason);
    log.append(LogLevel::Status, line);
    message_box(env_.dialogs, line + "。\n\n可继续使用当前版本。", DialogIcon::Information, env_.owned);
    busy_ = false;
    return;
  }
  log.append(LogLevel::Progress, "正在检查更新（当前 " + current + "）…");
  const UpdateCheckResult result = check_();
  if (std::holds_alternative<UpToDate>(result)) {
    log.append(LogLevel::Info, "已是最新版本（" + current + "）");
    message_box(env_.dialogs, "当前已是最新版本（" + current + "）。", DialogIcon::Information,
                env_.owned);
  } else if (const auto* failure = std::get_if<UpdateCheckFailed>(&result)) {
    log.append(LogLevel::Warning, failure->message);
    message_box(env_.dialogs, failure->message + "\n\n可继续使用当前版本。", DialogIcon::Warning,
                env_.owned);
  } else {
    // UpdateAvailable is the one alternative left. The reference points into result, which
    // outlives run_update.
    const UpdateInfo& info = std::get<UpdateAvailable>(result).info;
    log.append(LogLevel::Progress, "发现新版本 " + display_version(info.version));
    // Called directly and not through offer(), which would return Declined because busy_ is
    // already set here.
    run_update(env_, info);
  }
  busy_ = false;
}

}  // namespace qlws
