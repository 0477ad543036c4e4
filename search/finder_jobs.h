// How a finder panel runs its long job (the scan for pictures, "find
// similar") on a worker thread so that nothing the user does waits for it:
// "cancel", another image and the panel's end let go of a running job at
// once (the panel is idle again, the job's result will be dropped) and only
// ask it to stop; its thread ends on its own. So that it may read on
// meanwhile, the image comes with an owner that the job holds until it
// ends; a job whose image has none is waited for when the panel is given
// another image or ends.
//
// A job's news (its progress, its result) is handed over under a lock, and
// the panel hears that there is some through notify, called under the lock
// on the job's thread: a panel emits a queued signal there, without a
// payload, since a payload of the queued call would pass through Qt's event
// queue, whose locks no race checker sees. Used on the panel's thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/progress.h"

namespace quendal {

template <typename Result>
class PanelJobs {
 public:
  // What a job's thread shares with the panel.
  class Job {
   public:
    // The progress of the job for a bar of steps steps; it answers false once
    // the job is to stop.
    core::Progress progress(int steps) {
      return [this, steps](uint64_t done, uint64_t total) {
        const int value =
            total == 0 ? steps : static_cast<int>(done * static_cast<uint64_t>(steps) / total);
        post([value](Job& job) { job.progress_ = value; });
        return !cancelled();
      };
    }
    bool cancelled() const { return cancel_.load(); }
    void finish(Result result) {
      post([&result](Job& job) { job.result_ = std::move(result); });
    }

   private:
    friend class PanelJobs;
    // keep(*this) under the lock; then tells the panel, if it still waits for
    // this job.
    template <typename F>
    void post(F keep) {
      const std::lock_guard<std::mutex> lock(mutex_);
      keep(*this);
      if (notify_) notify_();
    }

    std::atomic<bool> cancel_{false};
    std::atomic<bool> ended_{false};
    std::mutex mutex_;
    // Under the lock.
    std::function<void()> notify_;  // empty once the panel let go of the job
    int progress_ = -1;             // the bar's newest value; -1 when the panel has it
    std::optional<Result> result_;
  };

  // What the running job had to tell since the last time.
  struct News {
    int progress = -1;  // -1: nothing new
    std::optional<Result> result;
  };

  PanelJobs() = default;
  ~PanelJobs() {
    letGo();
    reap(true);
    // The others read images that their jobs keep alive: they end on their
    // own, and report to nobody.
    for (Worker& w : workers_) w.thread.detach();
  }
  PanelJobs(const PanelJobs&) = delete;
  PanelJobs& operator=(const PanelJobs&) = delete;

  // A job runs whose result the panel waits for.
  bool running() const { return current_ != nullptr; }

  // Runs run(job) on a thread of its own; run ends with job.finish().
  // owned: the job holds its image's owner. notify: see above.
  void start(std::function<void(Job&)> run, bool owned, const std::function<void()>& notify) {
    reap(false);
    auto job = std::make_shared<Job>();
    job->notify_ = notify;
    current_ = job;
    Worker worker;
    worker.job = job;
    worker.owned = owned;
    worker.thread = std::thread([job, run = std::move(run)] {
      run(*job);
      job->ended_ = true;
    });
    workers_.push_back(std::move(worker));
  }

  // Asks the running job to stop and drops what it will report.
  void letGo() {
    if (current_ == nullptr) return;
    current_->cancel_ = true;
    {
      const std::lock_guard<std::mutex> lock(current_->mutex_);
      current_->notify_ = nullptr;
    }
    current_.reset();
  }
  // As letGo, then waits for the jobs that read an image without an owner.
  void letGoOfImage() {
    letGo();
    reap(true);
  }

  // News of a job let go of is never read.
  News takeNews() {
    News news;
    if (current_ == nullptr) return news;
    const std::lock_guard<std::mutex> lock(current_->mutex_);
    news.progress = std::exchange(current_->progress_, -1);
    news.result.swap(current_->result_);
    return news;
  }
  // The panel has the running job's result.
  void done() {
    current_.reset();
    reap(false);
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<Job> job;
    bool owned = false;
  };

  // Joins the threads that have ended; with wait, also those that still
  // read an image without an owner.
  void reap(bool wait) {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->job->ended_ || (wait && !it->owned)) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::shared_ptr<Job> current_;
  std::vector<Worker> workers_;
};

}  // namespace quendal
