// ui::JobGuard: how a long job that runs inside one of a window's handlers
// and pumps the window's events (QCoreApplication::processEvents) survives
// what those events do to its window. The window owns one guard; a job takes
// a JobGuard::Run, which shares the guard's state, and after every pump asks
// it whether to go on:
//   - stop() (the window closing) ends the job at its next pump;
//   - the guard's destruction, with its window's, marks the state gone: the
//     job returns at once and touches nothing of the window again.
// A token checked after every pump, rather than a close held back until the
// job ends: a close can be held back, a delete cannot, and a job that checks
// the token is safe against both, whoever closes or deletes its window.
//
// REQUIRES: a job checks gone() (or the result of pump()) after every pump
// and every dialog before it uses its window.
#pragma once

#include <memory>
#include <utility>

namespace ui {

class JobGuard {
  struct State {
    bool stopped = false;
    bool gone = false;
  };

 public:
  // A running job's view of the guard: valid after the guard is destroyed.
  class Run {
   public:
    // Processes the pending events; true while the job may go on, false once
    // it is to end (stopped, or its window gone: see gone()).
    bool pump() const;
    // The job is to end: stop() was called or the window is gone.
    bool stopped() const { return state_->stopped || state_->gone; }
    // The window was destroyed: nothing of it may be touched.
    bool gone() const { return state_->gone; }

   private:
    friend class JobGuard;
    explicit Run(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    std::shared_ptr<const State> state_;
  };

  JobGuard() = default;
  ~JobGuard() { state_->gone = true; }
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;

  Run run() const { return Run(state_); }
  // Every job, running or still to come, ends at its next pump.
  void stop() { state_->stopped = true; }
  // Jobs may run again: the close that stopped them was called off.
  // REQUIRES: no job is running
  void resume() { state_->stopped = false; }
  bool stopped() const { return state_->stopped; }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ui
