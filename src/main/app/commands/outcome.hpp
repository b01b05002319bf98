// How a command went, as its handler says it: done, failed (with the one
// line that says why; the App has shown it where the operator would see it),
// or a question the operator declined. A command that set a cloud job going is done and
// says so, for a front end that waits for the job's end (ctl).
#pragma once

#include <string>
#include <utility>

namespace qlws {

class Outcome {
 public:
  enum class Kind { Done, Failed, Declined };

  static Outcome done() { return Outcome(Kind::Done, {}, false); }
  static Outcome job_started() { return Outcome(Kind::Done, {}, true); }
  static Outcome failed(std::string line) { return Outcome(Kind::Failed, std::move(line), false); }
  static Outcome declined() { return Outcome(Kind::Declined, {}, false); }

  // This outcome, with a cloud job set going besides (a failed import still
  // syncs).
  Outcome with_job() && {
    job_ = true;
    return std::move(*this);
  }

  Kind kind() const { return kind_; }
  bool succeeded() const { return kind_ == Kind::Done; }
  // The reason of a failure; empty otherwise.
  const std::string& line() const { return line_; }
  // A cloud job runs on; its result comes as a cloud event on the tick.
  bool started_job() const { return job_; }

 private:
  Outcome(Kind kind, std::string line, bool job) : kind_(kind), line_(std::move(line)), job_(job) {}

  Kind kind_;
  std::string line_;
  bool job_;
};

}  // namespace qlws
