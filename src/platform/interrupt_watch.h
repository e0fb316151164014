// Ctrl-C and termination during a run on several threads. The signal handler that removes the
// temporary in progress serves a run on one thread; with several, each thread's replacement is
// its own, and the run stops by itself instead: the watch takes the signals on a thread of its
// own and only raises a flag, which the run reads between files and between pieces, so every
// temporary is removed by the thread that made it and every file done is reported before the
// process ends as the signal would.
#pragma once

#include <atomic>
#include <thread>

namespace korvane::platform {

class InterruptWatch {
 public:
  // Whether the host has a watch (POSIX); elsewhere a run stays on one thread.
  static bool Supported();

  // Blocks the signals in the calling thread, and so in the threads it starts afterwards, and
  // starts the watching thread; where no thread can be had, throws std::system_error with the
  // signals as they were.
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  // Stops watching and lets the signals arrive again as before.
  ~InterruptWatch();

  bool Interrupted() const { return signal_.load(std::memory_order_relaxed) != 0; }
  // When a signal came: ends the process as that signal would (after the caller has said all).
  void EndIfInterrupted();

 private:
  std::atomic<int> signal_{0};
  // Ends the watching thread (woken by a signal of its own) and waits for it.
  void Stop();

  std::atomic<bool> stopping_{false};
  bool wakeWasBlocked_ = false;
  std::thread watcher_;
};

}  // namespace korvane::platform
