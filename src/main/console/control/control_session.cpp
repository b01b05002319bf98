#include "main/console/control/control_session.hpp"

#include <chrono>
#include <thread>

#include "main/console/program_options.hpp"

namespace qlws {

namespace {

using namespace std::chrono_literals;

// Long enough for a started service's thread to announce itself.
constexpr auto kSettleTime = 200ms;
constexpr auto kSettleStep = 50ms;
// A cloud job's requests each end within 30 s; a sync of many files takes
// several. Past this the answer ends and the job's result shows in the log.
constexpr auto kCloudWait = std::chrono::minutes(10);

}  // namespace

CommandOutcome run_control_command(const PendingControl& pending, ConsoleCommands& commands, ConsoleUi& ui,
                                   App& app, const std::atomic<bool>& stop_requested) {
  ControlReply& reply = *pending.reply;
  ui.begin_capture([&reply](std::string_view text) { reply.write(text); }, pending.request.password);
  const std::size_t job_failures = app.cloud_job_failures();
  const std::size_t warnings = app.log().program_warnings();
  const CommandOutcome outcome = commands.run(command_from_words(pending.request.words));
  if (outcome != CommandOutcome::Quit) {
    const bool cloud_job = commands.last_outcome().started_job();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const auto waited = std::chrono::steady_clock::now() - start;
      const bool settled = waited >= kSettleTime && !(cloud_job && app.cloud_job_open());
      if (settled || waited >= kCloudWait || stop_requested.load()) break;
      std::this_thread::sleep_for(kSettleStep);
      app.tick();
    }
  }
  // The command failed, or the cloud job it set going, or the program warned
  // of something of its own meanwhile (a token it could not protect, say).
  const bool failed = outcome == CommandOutcome::Failed || app.cloud_job_failures() != job_failures ||
                      app.log().program_warnings() != warnings;
  ui.end_capture();
  reply.finish(failed ? kCtlFailed : kExitOk);
  return outcome;
}

}  // namespace qlws
