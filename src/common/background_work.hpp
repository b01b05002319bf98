// The program's background workers (the cloud workers): how many are running,
// and the request at exit that they start nothing new. Before the program
// lets go of its instance lock and its static data, it waits for them, so
// that none is cut off between a request and the write that records it.
#pragma once

#include <chrono>

namespace qlws {

// Counts one worker for as long as it lives.
class BackgroundWork {
 public:
  BackgroundWork();
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
};

// True while finish_background_work() waits: a worker then starts no further
// request and ends as soon as it can.
bool background_stop_requested();

// Asks the running workers to end early and waits until all have ended or
// `limit` has passed; true when all ended. Workers started afterwards run as
// usual again.
bool finish_background_work(std::chrono::milliseconds limit);

}  // namespace qlws
