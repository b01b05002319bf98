#include "main/update/self_replacement.hpp"

#include <thread>

#include "common/text/outside_text.hpp"
#include "common/text/whitespace.hpp"
#include "common/product.hpp"
#include "platform/http_url.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

namespace {

constexpr int kStartId = 100;
constexpr int kLaterId = 101;
constexpr int kRetryId = 100;

std::filesystem::path with_suffix(const std::filesystem::path& exe, const char* suffix) {
  std::filesystem::path out = exe;
  out += suffix;
  return out;
}

std::string offer_content(const UpdateEnvironment& env, const UpdateInfo& info) {
  const std::string current = display_version(env.current_version);
  if (!trim_white_space(info.notes).empty()) {
    return "当前版本 " + current +
           "\n\n建议尽快更新。点击「开始更新」将自动下载并替换；也可稍后再说。\n\n" + info.notes;
  }
  return "当前版本 " + current +
         "\n\n建议尽快更新。\n点击「开始更新」将自动下载并替换本程序；也可稍后再说，继续使用当前版本。";
}

bool offer_taken(UpdateEnvironment& env, const UpdateInfo& info) {
  TaskDialog dialog;
  dialog.title = "检查更新";
  dialog.instruction = "发现新版本 " + display_version(info.version);
  dialog.content = offer_content(env, info);
  dialog.icon = DialogIcon::Information;
  dialog.buttons = {{kStartId, "开始更新"}, {kLaterId, "稍后再说"}};
  dialog.default_button = kLaterId;
  dialog.owned = env.owned;
  return env.dialogs.show_task_dialog(dialog) == kStartId;
}

bool retry_wanted(UpdateEnvironment& env, const std::string& message) {
  TaskDialog dialog;
  dialog.title = "更新失败";
  dialog.instruction = "自动更新未完成";
  dialog.content = message + "\n\n可重试，或稍后继续使用当前版本。";
  dialog.icon = DialogIcon::Error;
  dialog.buttons = {{kRetryId, "重试"}, {kLaterId, "稍后再说"}};
  dialog.default_button = kRetryId;
  dialog.owned = env.owned;
  return env.dialogs.show_task_dialog(dialog) == kRetryId;
}

// How one attempt ended.
struct AttemptEnd {
  UpdateOutcome outcome = UpdateOutcome::GaveUp;
  std::string message;  // for GaveUp
};

AttemptEnd failed(std::string message) { return {UpdateOutcome::GaveUp, std::move(message)}; }

// The download into `file`, on the calling thread (a worker).
struct DownloadRun {
  UpdatePlatform& platform;
  const std::filesystem::path& file;
  DownloadProgress& progress;
  std::unique_ptr<DownloadFile> out;
  int odd_status = 0;        // a status below 400 outside 200–299
  std::string create_error;  // creating the file failed
  std::string write_error;   // writing it failed

  bool on_head(const HttpAnswerHead& head) {
    if (progress.cancel_requested()) return false;
    if (head.status < 200 || head.status > 299) {
      odd_status = head.status;
      return false;
    }
    auto created = platform.create_file(file);
    if (!created) {
      create_error = created.error();
      return false;
    }
    out = std::move(*created);
    progress.start(head.content_length);
    return true;
  }

  bool on_chunk(std::string_view chunk) {
    if (auto written = out->write(chunk); !written) {
      write_error = written.error();
      return false;
    }
    progress.add(chunk.size());
    return !progress.cancel_requested();
  }
};

// Steps 4–6: GET the address and copy the body into the download file. An
// empty message is success; `cancelled` tells that the operator stopped it.
std::string download(UpdateEnvironment& env, const std::string& url,
                     const std::filesystem::path& file, const UpdateInfo& info, bool& cancelled) {
  HttpRequest request;
  request.url = url;
  request.headers = {{"User-Agent", user_agent()}, {"Cache-Control", "no-cache"}};
  request.time_limit = env.download_limit;
  request.redirects = RedirectPolicy::https_only;
  HttpCancel stop;
  request.cancel = &stop;

  DownloadProgress progress;
  progress.stop_on_cancel(stop);
  DownloadRun run{env.platform, file, progress, nullptr, 0, {}, {}};
  HttpResult<int> result = 0;
  std::jthread worker([&] {
    set_current_thread_name("update-download");
    result = env.platform.download(
        request, [&](const HttpAnswerHead& head) { return run.on_head(head); },
        [&](std::string_view chunk) { return run.on_chunk(chunk); });
    progress.finish();
  });
  env.progress.get().show_progress(
      {"检查更新", "正在下载新版本 " + display_version(info.version), env.owned}, progress);
  worker.join();

  std::string close_error;
  if (run.out) {
    if (auto closed = run.out->close(); !closed) close_error = closed.error();
  }
  cancelled = progress.cancel_requested() && !result && run.write_error.empty();
  if (cancelled) return {};
  if (!run.create_error.empty()) return "创建临时文件失败：" + run.create_error;
  if (!run.write_error.empty()) return "写入下载文件失败：" + run.write_error;
  if (run.odd_status != 0) return "下载失败：HTTP " + std::to_string(run.odd_status);
  if (!result) {
    if (run.out) return "写入下载文件失败：" + result.error().text;  // the body broke off
    return "下载失败：" + result.error().text;
  }
  if (!close_error.empty()) return "写入下载文件失败：" + close_error;
  return {};
}

// The signer a new version must carry: the running program's own, its whole
// subject alike (a common name alone is anyone's to register with some
// authority); for an unsigned program the build's publisher, by name.
struct WantedSigner {
  std::string name;
  std::optional<std::string> subject;

  bool matches(const CodeSigner& signer) const {
    return subject ? signer.subject == *subject : signer.name == name;
  }
};

constexpr std::string_view kNoSignerAccepted =
    "当前程序没有有效的数字签名，也未设定可信的发布者，无法确认新版本的来源";

// The signer a new version must carry, or why none can be accepted.
Result<WantedSigner> accepted_signer(UpdatePlatform& platform, std::string_view trusted_publisher) {
  if (auto own = platform.running_program_signer()) return WantedSigner{own->name, own->subject};
  if (!trusted_publisher.empty()) return WantedSigner{std::string(trusted_publisher), std::nullopt};
  return fail(std::string(kNoSignerAccepted));
}

std::string triple_text(std::string_view version) {
  const VersionTriple v = parse_version(version);
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// Steps 7–10 on the finished download, and its version record after its
// signature; holds it open for the swap.
Result<std::unique_ptr<HeldFile>> check_download(UpdateEnvironment& env,
                                                 const std::filesystem::path& file,
                                                 const WantedSigner& signer_wanted) {
  UpdatePlatform& p = env.platform;
  const auto size = p.file_size(file);
  if (!size) return fail("无法读取下载文件：" + size.error());
  if (*size < kMinimumExecutableBytes) {
    (void)p.remove_file(file);
    return fail("下载文件过小，可能不是有效的安装包");
  }
  auto held = p.hold_file(file);
  if (!held) return fail("无法打开下载文件：" + held.error());
  const auto start = (*held)->read_start(2);
  if (!start) return fail("无法校验下载文件：" + start.error());
  if (start->size() < 2) return fail("无法校验下载文件：文件不足两个字节");
  const auto refuse = [&](std::string message) {
    held->reset();
    (void)p.remove_file(file);
    return fail(std::move(message));
  };
  if (*start != "MZ") return refuse("下载文件不是有效的 Windows 程序（缺少 MZ 头）");
  const auto signer = (*held)->signer();
  if (!signer) return refuse("无法校验下载文件：" + signer.error());
  if (!signer_wanted.matches(*signer)) {
    // Where the names agree, the subjects show the difference.
    const bool same_name = signer->name == signer_wanted.name;
    return refuse("无法校验下载文件：新版本的签名者（" + (same_name ? signer->subject : signer->name) +
                  "）与当前程序的发布者（" +
                  (same_name ? signer_wanted.subject.value_or(signer_wanted.name) : signer_wanted.name) +
                  "）不一致");
  }
  // The same signer's older build is no update: it would take the program
  // back to the faults that later builds mended.
  const auto version = (*held)->file_version();
  if (!version) return refuse("无法读取下载文件的版本信息：" + version.error());
  if (!is_newer_version(*version, env.current_version)) {
    return refuse("下载文件的版本 " + triple_text(*version) + " 不比当前版本 " +
                  triple_text(env.current_version) + " 新，不会用它替换当前程序");
  }
  return std::move(*held);
}

// Steps 11–13: the running executable becomes the backup, the download takes
// its place; a failed swap puts the backup back.
Status swap_in(UpdatePlatform& p, const std::filesystem::path& exe,
               const std::filesystem::path& file, std::unique_ptr<HeldFile> held) {
  const auto backup = backup_file_for(exe);
  (void)p.remove_file(backup);
  if (auto moved = p.rename_file(exe, backup); !moved) {
    return fail("无法备份旧程序（请检查目录写权限，勿放在受保护目录）：" + moved.error());
  }
  if (auto placed = held->move_to(exe); !placed) {
    held.reset();
    (void)p.rename_file(backup, exe);
    (void)p.remove_file(file);
    return fail("无法写入新程序：" + placed.error());
  }
  return {};
}

// After the new program would not start: the old one takes its place again,
// so the directory always keeps an executable that ran (a start can fail for
// a file that passed every check: antivirus, policy, another architecture).
// The new one goes back to the download file first, so that a failure on the
// way leaves the executable in place.
void swap_back(UpdatePlatform& p, const std::filesystem::path& exe,
               const std::filesystem::path& file) {
  if (!p.rename_file(exe, file)) return;  // the old one stays the backup
  if (!p.rename_file(backup_file_for(exe), exe)) {
    (void)p.rename_file(file, exe);
    return;
  }
  (void)p.remove_file(file);
}

AttemptEnd attempt(UpdateEnvironment& env, const UpdateInfo& info) {
  UpdatePlatform& p = env.platform;
  const std::string url(trim_white_space(info.url));
  if (url.empty()) return failed("更新包地址为空");
  // An address that is no address at all fails in the download with the client's words.
  if (const auto parsed = parse_http_url(url); parsed && !parsed->secure) {
    return failed("更新包地址不是 https 地址，不会从它下载：" + shown_outside_text(url));
  }
  const auto exe = p.executable_path();
  if (!exe) return failed("无法定位当前程序：" + exe.error());
  const auto signer_wanted = accepted_signer(p, env.trusted_publisher);
  if (!signer_wanted) return failed(signer_wanted.error() + "，已停止自动更新");

  const auto file = download_file_for(*exe);
  (void)p.remove_file(file);
  bool cancelled = false;
  if (auto message = download(env, url, file, info, cancelled); !message.empty()) {
    return failed(std::move(message));
  }
  if (cancelled) {
    (void)p.remove_file(file);
    return {UpdateOutcome::Cancelled, {}};
  }
  auto held = check_download(env, file, *signer_wanted);
  if (!held) return failed(held.error());
  if (auto swapped = swap_in(p, *exe, file, std::move(*held)); !swapped) {
    return failed(swapped.error());
  }

  if (env.hand_over.release) env.hand_over.release();
  if (auto started = p.start_program(*exe); !started) {
    swap_back(p, *exe, file);
    if (env.hand_over.resume) env.hand_over.resume();
    return failed("新版本启动失败：" + started.error());
  }
  if (env.hand_over.end_process) env.hand_over.end_process();
  return {UpdateOutcome::Replaced, {}};
}

}  // namespace

std::optional<std::string> self_update_unavailable(UpdatePlatform& platform,
                                                  std::string_view trusted_publisher) {
  if (auto signer = accepted_signer(platform, trusted_publisher); !signer) return signer.error();
  return std::nullopt;
}

UpdateEnvironment default_update_environment(DialogPort& dialogs, ProgressPort& progress,
                                             UpdatePlatform& platform, ProgramHandOver hand_over,
                                             bool owned) {
  return UpdateEnvironment{dialogs,
                           progress,
                           platform,
                           std::move(hand_over),
                           owned,
                           std::string(kProgramVersion),
                           std::string(kTrustedUpdatePublisher),
                           kUpdateDownloadTimeLimit};
}

std::filesystem::path download_file_for(const std::filesystem::path& exe) {
  return with_suffix(exe, ".new");
}

std::filesystem::path backup_file_for(const std::filesystem::path& exe) {
  return with_suffix(exe, ".bak");
}

void remove_update_leftovers(UpdatePlatform& platform) {
  const auto exe = platform.executable_path();
  if (!exe) return;
  (void)platform.remove_file(backup_file_for(*exe));
  (void)platform.remove_file(download_file_for(*exe));
}

UpdateOutcome run_update(UpdateEnvironment& env, const UpdateInfo& info) {
  if (!offer_taken(env, info)) return UpdateOutcome::Declined;
  for (;;) {
    AttemptEnd end = attempt(env, info);
    if (end.outcome != UpdateOutcome::GaveUp) return end.outcome;
    if (!retry_wanted(env, end.message)) return UpdateOutcome::GaveUp;
  }
}

}  // namespace qlws
