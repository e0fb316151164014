// Work on several threads whose results come back in the order the work was given: the thread
// that submits jobs also releases the results, one by one in submission order, so what it prints
// does not depend on the number of threads. Jobs travel in batches, so that small ones (a 2 KiB
// file) do not cost a wake-up each: a batch is handed over when it is full or a worker is idle.
// At most a few batches per thread are in flight, which bounds the memory a run holds; with one
// thread each job is done and released at once, in the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace korvane::cli {

template <typename Job, typename Result>
class OrderedRunner {
 public:
  // work(job, worker) runs on a worker thread (worker in 0..threads-1, for per-thread state);
  // release(result) runs on the submitting thread, in order.
  using Work = std::function<Result(Job&, std::size_t worker)>;
  using Release = std::function<void(Result&)>;

  OrderedRunner(std::size_t threads, Work work, Release release, std::size_t maxBatch = 32)
      : work_(std::move(work)),
        release_(std::move(release)),
        maxBatch_(maxBatch),
        batches_(threads > 1 ? threads * kBatchesPerThread : 0) {
    if (threads > 1) {
      workers_.reserve(threads);
      for (std::size_t i = 0; i < threads; ++i) {
        try {
          workers_.emplace_back([this, i] { Serve(i); });
        } catch (const std::system_error&) {
          break;  // the system has no more threads to give: the run goes on with those it has
        }
      }
    }
  }
  OrderedRunner(const OrderedRunner&) = delete;
  OrderedRunner& operator=(const OrderedRunner&) = delete;
  ~OrderedRunner() { Finish(); }

  // Waits while the window of batches in flight is full, releasing what is ready meanwhile.
  void Submit(Job job) {
    if (workers_.empty()) {
      Result result = work_(job, 0);
      release_(result);
      return;
    }
    pending_.push_back(std::move(job));
    std::unique_lock lock(mutex_);
    // Early only for a worker with nothing queued to take, so batches grow while all are busy.
    if (pending_.size() >= maxBatch_ || (idle_ > 0 && taken_ == submitted_)) {
      Dispatch(lock);
    }
    ReleaseReady(lock, false);
  }

  // Releases every result of the jobs submitted so far; the runner takes more afterwards.
  void Drain() {
    if (workers_.empty()) {
      return;
    }
    std::unique_lock lock(mutex_);
    DrainLocked(lock);
  }

  // Releases every result still due and ends the workers.
  void Finish() {
    if (workers_.empty()) {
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
    if (!pending_.empty()) {
      Dispatch(lock);
    }
    while (released_ < submitted_) {
      ReleaseReady(lock, true);
    }
  }

  // Hands the pending jobs to the workers as one batch, once there is room for it.
  void Dispatch(std::unique_lock<std::mutex>& lock) {
    while (submitted_ - released_ == batches_.size()) {
      ReleaseReady(lock, true);
    }
    Batch& batch = At(submitted_);
    batch.jobs.swap(pending_);
    pending_.clear();
    batch.results.clear();
    batch.done = false;
    ++submitted_;
    if (idle_ > 0) {
      work_ready_.notify_one();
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
      batch.results.reserve(batch.jobs.size());
      for (Job& job : batch.jobs) {
        batch.results.push_back(work_(job, worker));
      }
      batch.jobs.clear();
      lock.lock();
      batch.done = true;
      if (waiting_ > 0 && sequence == released_) {
        result_ready_.notify_one();
      }
    }
  }

  Work work_;
  Release release_;
  std::size_t maxBatch_;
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
