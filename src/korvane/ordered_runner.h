// Work on several threads whose results come back in the order the work was given: the thread
// that submits jobs also releases the results, one by one in submission order, so what it prints
// does not depend on the number of threads. Jobs travel in batches, so that small ones (a 2 KiB
// file) do not cost a wake-up each: a batch is handed over when it is full or a worker is idle.
// At most a few batches per thread are in flight, which bounds the memory a run holds; with one
// thread each job is done and released at once, in the caller's thread. Workers start as the work
// needs them, when a batch finds none idle, and none for a run of one job, which the caller's
// thread then does itself (a thread's start costs more than a small file).
// With batch steps, a batch is begun and finished as a whole (the converter flushes a batch's
// files to disk at once): batches are then handed over full, on one thread too, and only the last
// of a run, or one before a Drain, holds fewer.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace korvane::cli {

template <typename Job, typename Result>
class OrderedRunner {
 public:
  // work(job, worker) runs on a worker thread (worker in 0..threads-1, for per-thread state; 0
  // when the submitting thread does the job); release(result) runs on the submitting thread, in
  // order. beforeThreads runs on the submitting thread before the first worker starts; false
  // keeps the whole run on that thread.
  using Work = std::function<Result(Job&, std::size_t worker)>;
  using Release = std::function<void(Result&)>;
  using BeforeThreads = std::function<bool()>;
  // Run where a batch's jobs are done: begin(jobs, worker) before the first of them, and when it
  // says so, settle(results, worker) after the last; else (a short batch) each result is released
  // as in a run without them.
  struct BatchSteps {
    std::function<bool(std::size_t jobs, std::size_t worker)> begin;
    std::function<void(std::vector<Result>&, std::size_t worker)> settle;
    // The batches in flight a thread, in place of the usual few: batches this full hold many
    // jobs, and each job its files open.
    std::size_t perThread = 2;
  };

  OrderedRunner(std::size_t threads, Work work, Release release, std::size_t maxBatch = 32,
                BeforeThreads beforeThreads = {}, BatchSteps steps = {})
      : work_(std::move(work)),
        release_(std::move(release)),
        beforeThreads_(std::move(beforeThreads)),
        steps_(std::move(steps)),
        settle_(static_cast<bool>(steps_.settle)),
        maxBatch_(maxBatch),
        maxThreads_(threads > 1 ? threads : 0),
        batches_(maxThreads_ *
                 (settle_ ? std::max<std::size_t>(steps_.perThread, 1) : kBatchesPerThread)) {
    workers_.reserve(maxThreads_);
  }
  OrderedRunner(const OrderedRunner&) = delete;
  OrderedRunner& operator=(const OrderedRunner&) = delete;
  ~OrderedRunner() { Finish(); }

  // Waits while the window of batches in flight is full, releasing what is ready meanwhile.
  void Submit(Job job) {
    if (maxThreads_ == 0) {
      if (settle_) {
        pending_.push_back(std::move(job));
        if (pending_.size() >= maxBatch_) {
          RunHere();
        }
        return;
      }
      Result result = work_(job, 0);
      release_(result);
      return;
    }
    pending_.push_back(std::move(job));
    if (workers_.empty() && pending_.size() < 2) {
      return;  // perhaps the only job: done here by Finish unless a second comes
    }
    std::unique_lock lock(mutex_);
    // Early only for a worker with nothing queued to take, or one yet to start, so batches grow
    // while all are busy.
    while (!pending_.empty() &&
           (pending_.size() >= maxBatch_ ||
            (!settle_ && taken_ == submitted_ && (idle_ > 0 || workers_.size() < maxThreads_)))) {
      if (!Dispatch(lock)) {
        return;  // no thread to be had: the run went on in this thread
      }
    }
    ReleaseReady(lock, false);
  }

  // Releases every result of the jobs submitted so far; the runner takes more afterwards.
  void Drain() {
    if (workers_.empty()) {
      RunHere();
      return;
    }
    std::unique_lock lock(mutex_);
    DrainLocked(lock);
  }

  // Releases every result still due and ends the workers.
  void Finish() {
    if (workers_.empty()) {
      RunHere();
      return;
    }
    {
      std::unique_lock lock(mutex_);
      DrainLocked(lock);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_) {
      worker.join();
    }
    workers_.clear();
  }

 private:
  static constexpr std::size_t kBatchesPerThread = 4;

  struct Batch {
    std::vector<Job> jobs;
    std::vector<Result> results;
    bool done = false;
  };

  Batch& At(std::uint64_t sequence) {
    return batches_[static_cast<std::size_t>(sequence % batches_.size())];
  }

  void DrainLocked(std::unique_lock<std::mutex>& lock) {
    while (!pending_.empty()) {
      if (!Dispatch(lock)) {
        return;
      }
    }
    while (released_ < submitted_) {
      ReleaseReady(lock, true);
    }
  }

  // Hands up to a batch of the pending jobs to the workers once there is room for it, starting
  // a worker when none is idle. False when not one could be started: the jobs were then done on
  // this thread, as all later ones will be.
  bool Dispatch(std::unique_lock<std::mutex>& lock) {
    while (submitted_ - released_ == batches_.size()) {
      ReleaseReady(lock, true);
    }
    if (idle_ == 0 && workers_.size() < maxThreads_ && !StartWorker()) {
      maxThreads_ = workers_.size();
      if (workers_.empty()) {
        lock.unlock();
        RunHere();
        return false;
      }
    }
    Batch& batch = At(submitted_);
    // Room for the results made here, where a fault (out of memory) reaches the caller with the
    // jobs still pending: a worker adds them without allocating.
    batch.results.clear();
    batch.results.reserve(std::min(pending_.size(), maxBatch_));
    if (pending_.size() <= maxBatch_) {
      batch.jobs.swap(pending_);
      pending_.clear();
    } else {
      const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(maxBatch_);
      batch.jobs.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(end));
      pending_.erase(pending_.begin(), end);
    }
    batch.done = false;
    ++submitted_;
    if (idle_ > 0) {
      work_ready_.notify_one();
    }
    return true;
  }

  bool StartWorker() {
    if (workers_.empty() && beforeThreads_ && !beforeThreads_()) {
      return false;
    }
    try {
      workers_.emplace_back([this, worker = workers_.size()] { Serve(worker); });
    } catch (const std::system_error&) {
      return false;  // the system has no more threads to give: the run goes on with those it has
    }
    return true;
  }

  // With no worker started: the jobs held are done and released here, in order (a batch at a
  // time, with a settle step).
  void RunHere() {
    std::vector<Job> jobs;
    jobs.swap(pending_);
    if (!settle_) {
      for (Job& job : jobs) {
        Result result = work_(job, 0);
        release_(result);
      }
      return;
    }
    std::vector<Result> results;
    // Room made before any job is begun: a fault (out of memory) then leaves none half done.
    results.reserve(std::min(jobs.size(), maxBatch_));
    for (std::size_t first = 0; first < jobs.size(); first += maxBatch_) {
      const std::size_t end = std::min(jobs.size(), first + maxBatch_);
      results.clear();
      const bool whole = steps_.begin(end - first, 0);
      for (std::size_t i = first; i < end; ++i) {
        results.push_back(work_(jobs[i], 0));
        if (!whole) {
          release_(results.back());
          results.pop_back();
        }
      }
      steps_.settle(results, 0);
      for (Result& result : results) {
        release_(result);
      }
    }
  }

  // Releases the results of the batches at the head of the window that are done; with `wait`,
  // first waits for the head's. The lock is let go while results are released.
  void ReleaseReady(std::unique_lock<std::mutex>& lock, bool wait) {
    if (wait) {
      ++waiting_;
      result_ready_.wait(lock, [this] { return At(released_).done; });
      --waiting_;
    }
    while (released_ < submitted_ && At(released_).done) {
      Batch& batch = At(released_);
      lock.unlock();
      for (Result& result : batch.results) {
        release_(result);
      }
      lock.lock();
      batch.done = false;
      ++released_;
    }
  }

  void Serve(std::size_t worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      work_ready_.wait(lock, [this] { return stopping_ || taken_ < submitted_; });
      --idle_;
      if (taken_ == submitted_) {
        return;
      }
      const std::uint64_t sequence = taken_++;
      Batch& batch = At(sequence);
      lock.unlock();
      const bool whole = settle_ && steps_.begin(batch.jobs.size(), worker);
      for (Job& job : batch.jobs) {
        batch.results.push_back(work_(job, worker));
      }
      batch.jobs.clear();
      if (whole) {
        steps_.settle(batch.results, worker);
      }
      lock.lock();
      batch.done = true;
      if (waiting_ > 0 && sequence == released_) {
        result_ready_.notify_one();
      }
    }
  }

  Work work_;
  Release release_;
  BeforeThreads beforeThreads_;
  BatchSteps steps_;
  bool settle_;  // batch steps given
  std::size_t maxBatch_;
  std::size_t maxThreads_;  // 0: every job done at once in the submitting thread
  std::vector<Batch> batches_;
  std::vector<Job> pending_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable result_ready_;
  std::uint64_t submitted_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t released_ = 0;
  std::size_t idle_ = 0;
  std::size_t waiting_ = 0;
  bool stopping_ = false;
};

}  // namespace korvane::cli
