// Running one command sent with ctl, on the UI thread: the command as if
// typed, its printed answer and the log lines it causes captured for the
// client, then its exit status.
#pragma once

#include <atomic>

#include "main/app/app.hpp"
#include "main/console/commands.hpp"
#include "main/console/console_ui.hpp"
#include "main/console/control/control_server.hpp"

namespace qlws {

// Runs `pending` and finishes its reply with the command's exit status. After
// the command itself the queues are drained a little longer, so that what it
// set off reaches the answer: a service's start, and the result of a cloud
// job it began (until every open job's result is applied). A failed job, or
// a warning of the program's own meanwhile, fails the command. Returns the command's outcome (Quit for "quit").
CommandOutcome run_control_command(const PendingControl& pending, ConsoleCommands& commands, ConsoleUi& ui,
                                   App& app, const std::atomic<bool>& stop_requested);

}  // namespace qlws
