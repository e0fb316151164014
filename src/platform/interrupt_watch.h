// Ctrl-C and termination during a run on several threads. The signal handler that removes the
// temporary in progress serves a run on one thread; with several, each thread's replacement is
// its own, and the run stops by itself instead: while the watch lasts, a signal only raises a
// flag, which the run reads between files and between pieces, so every temporary is removed by
// the thread that made it and every file done is reported before the process ends as the signal
// would. The flag is the process's, whichever thread the signal reached: one sent to the process
// or one sent to a single thread (tgkill) alike. A thread that holds the signals for a moment
// (from a rename to its record) raises it as soon as it lets them go.
#pragma once

#include <memory>

namespace korvane::platform {

class InterruptWatch {
 public:
  // Whether the host has a watch (POSIX); elsewhere a run stays on one thread.
  static bool Supported();

  // Takes the signals (those not ignored when the program started) for the flag, and lets the
  // calling thread, and so the threads it starts afterwards, receive them. One watch at a time.
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  // Gives the signals back to the handlers and the mask they had before.
  ~InterruptWatch();

  bool Interrupted() const;
  // When a signal came: ends the process as that signal would (after the caller has said all).
  void EndIfInterrupted();

 private:
  struct Saved;  // the handlers and the signal mask as they were
  std::unique_ptr<Saved> saved_;
};

}  // namespace korvane::platform
