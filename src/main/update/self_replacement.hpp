// Replacing the running executable with a newer one: the offer, the download
// from an https address (its redirects kept to https) beside the executable,
// its checks (size, MZ header, a signature by the same signer as the running
// program, a version record newer than the running version), the swap with
// a backup, the start of the new program and the end of this one. Every failure is shown with the offer to
// try again; the running executable is never removed without its backup in
// place, and a failed swap, or a new program that does not start, puts the
// old program back.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/app/ui.hpp"
#include "main/update/download_progress.hpp"
#include "main/update/update_info.hpp"
#include "platform/self_update.hpp"

namespace qlws {

inline constexpr std::uint64_t kMinimumExecutableBytes = 65536;
inline constexpr std::chrono::seconds kUpdateDownloadTimeLimit{300};

// What the running program lets go of before the new one starts, so that the
// new copy finds the single-instance lock free and the ports unbound: stop
// the services, remove the tray icon, release the lock. `resume` takes them
// back when the new program could not be started.
struct ProgramHandOver {
  std::function<void()> release;
  std::function<void()> resume;
  // Ends this process at once with exit status 0 (returns only in tests).
  std::function<void()> end_process;
};

struct UpdateEnvironment {
  DialogPort& dialogs;
  std::reference_wrapper<ProgressPort> progress;  // the flows put a watch of theirs in its place
  UpdatePlatform& platform;
  ProgramHandOver hand_over;
  bool owned = false;  // dialogs are owned by the main window
  std::string current_version;
  // The signer accepted when the running program carries no valid signature.
  std::string trusted_publisher;
  std::chrono::milliseconds download_limit = kUpdateDownloadTimeLimit;
};

// An environment for this program: its version and build-time publisher, the
// operating system's platform.
UpdateEnvironment default_update_environment(DialogPort& dialogs, ProgressPort& progress,
                                             UpdatePlatform& platform, ProgramHandOver hand_over,
                                             bool owned);

enum class UpdateOutcome {
  Declined,   // the offer was not taken
  Cancelled,  // the download was cancelled
  GaveUp,     // a failure, and the operator did not retry
  Replaced,   // the new program runs; this one has been told to end
};

UpdateOutcome run_update(UpdateEnvironment& env, const UpdateInfo& info);

// Why this build can never replace itself, or nothing when it can: a build
// without a valid signature of its own and without a trusted publisher has
// no signer whose download it could accept. The update flows ask this before
// they offer anything.
std::optional<std::string> self_update_unavailable(UpdatePlatform& platform,
                                                  std::string_view trusted_publisher);

// "{E}.new" and "{E}.bak" beside the executable.
std::filesystem::path download_file_for(const std::filesystem::path& exe);
std::filesystem::path backup_file_for(const std::filesystem::path& exe);

// Removes both at start-up; failures are ignored.
void remove_update_leftovers(UpdatePlatform& platform);

}  // namespace qlws
