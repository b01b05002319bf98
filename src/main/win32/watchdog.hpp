// The watchdog process of the crash keep-alive: this executable started by
// the window program with --watchdog (see keep_alive.hpp). It has no window
// and takes nothing of the single-instance guard. It waits on the program's
// process and its release event; every few seconds it asks the program's
// main window for an answer (SendMessageTimeoutW).
//
// - The event set: the program's end is its own; the watchdog ends.
// - The process ended without the event: a crash, a kill, a status of its
//   own. The watchdog records it (last_run.hpp), and after the delay of the
//   restart policy starts the program again with --restarted, then ends (the
//   program starts a watchdog of its own). Past the limit it only records
//   that it gave up.
// - The main window unanswered for the hang limit: the watchdog records a
//   hang, ends the program and starts it again the same way.
#pragma once

#include "main/watchdog/program_arguments.hpp"

namespace qlws::win {

// The watchdog's whole run; its exit status.
int run_watchdog(const WatchdogArguments& arguments);

}  // namespace qlws::win
