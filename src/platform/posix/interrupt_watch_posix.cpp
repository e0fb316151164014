#include <pthread.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>

#include "interrupt_watch.h"

namespace korvane::platform {
namespace {

constexpr std::array<int, 4> kWatched = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The first signal that came while a watch lasts. A handler reaches nothing but globals, so this
// is the watch's one: written by the handler on whichever thread the signal was delivered to,
// read by every thread between files and pieces.
std::atomic<int> gArrived{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RaiseFlag(int sig) {
  int none = 0;
  gArrived.compare_exchange_strong(none, sig);
}

sigset_t WatchedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kWatched) {
    sigaddset(&set, sig);
  }
  return set;
}

}  // namespace

struct InterruptWatch::Saved {
  std::array<struct sigaction, kWatched.size()> actions{};
  sigset_t mask{};
};

bool InterruptWatch::Supported() {
  return true;
}

InterruptWatch::InterruptWatch() : saved_(std::make_unique<Saved>()) {
  gArrived.store(0);
  // Every thread takes the signals, so one sent to any thread is seen; a thread that is in the
  // middle of a system call goes on with it (SA_RESTART), and every thread may block them for a
  // moment, as the rename does until its record is out.
  struct sigaction action {};
  action.sa_handler = RaiseFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    ::sigaction(kWatched[i], nullptr, &saved_->actions[i]);
    // A signal that was ignored when the program started (a background job's Ctrl-C) stays so.
    if (saved_->actions[i].sa_handler != SIG_IGN) {
      ::sigaction(kWatched[i], &action, nullptr);
    }
  }
  const sigset_t set = WatchedSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, &saved_->mask);
}

InterruptWatch::~InterruptWatch() {
  ::pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    ::sigaction(kWatched[i], &saved_->actions[i], nullptr);
  }
}

bool InterruptWatch::Interrupted() const {
  return gArrived.load(std::memory_order_relaxed) != 0;
}

void InterruptWatch::EndIfInterrupted() {
  const int sig = gArrived.load();
  if (sig == 0) {
    return;
  }
  static_cast<void>(::signal(sig, SIG_DFL));
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  static_cast<void>(::raise(sig));
}

}  // namespace korvane::platform
