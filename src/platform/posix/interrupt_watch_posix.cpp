#include <pthread.h>

#include <array>
#include <csignal>

#include "interrupt_watch.h"

namespace korvane::platform {
namespace {

constexpr std::array<int, 4> kWatched = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Sent to the watching thread alone when the run is over, so that it ends at once instead of
// waking on a timer to look.
constexpr int kWake = SIGUSR2;

sigset_t WatchedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kWatched) {
    sigaddset(&set, sig);
  }
  return set;
}

sigset_t WaitedSet() {
  sigset_t set = WatchedSet();
  sigaddset(&set, kWake);
  return set;
}

// A signal that was ignored when the program started (a background job's Ctrl-C) stays so.
bool Ignored(int sig) {
  struct sigaction old {};
  ::sigaction(sig, nullptr, &old);
  return old.sa_handler == SIG_IGN;
}

}  // namespace

bool InterruptWatch::Supported() {
  return true;
}

InterruptWatch::InterruptWatch() {
  const sigset_t set = WaitedSet();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &set, &previous);
  wakeWasBlocked_ = sigismember(&previous, kWake) == 1;
  try {
    watcher_ = std::thread([this, set] {
      while (!stopping_.load()) {
        int sig = 0;
        if (::sigwait(&set, &sig) == 0 && sig != kWake && !Ignored(sig) && signal_.load() == 0) {
          signal_.store(sig);
        }
      }
    });
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
}

void InterruptWatch::Stop() {
  if (!watcher_.joinable()) {
    return;
  }
  stopping_.store(true);
  ::pthread_kill(watcher_.native_handle(), kWake);
  watcher_.join();
}

InterruptWatch::~InterruptWatch() {
  Stop();
  sigset_t set = WatchedSet();
  if (!wakeWasBlocked_) {
    sigaddset(&set, kWake);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void InterruptWatch::EndIfInterrupted() {
  const int sig = signal_.load();
  if (sig == 0) {
    return;
  }
  Stop();
  static_cast<void>(::signal(sig, SIG_DFL));
  const sigset_t set = WatchedSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  static_cast<void>(::raise(sig));
}

}  // namespace korvane::platform
