#include <pthread.h>

#include <array>
#include <csignal>
#include <ctime>

#include "interrupt_watch.h"

namespace korvane::platform {
namespace {

constexpr std::array<int, 4> kWatched = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t WatchedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kWatched) {
    sigaddset(&set, sig);
  }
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
  const sigset_t set = WatchedSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this, set] {
    // Woken a few times a second to see whether the run is over.
    const struct timespec tick { 0, 100'000'000 };
    while (!stopping_.load()) {
      const int sig = ::sigtimedwait(&set, nullptr, &tick);
      if (sig > 0 && !Ignored(sig) && signal_.load() == 0) {
        signal_.store(sig);
      }
    }
  });
}

InterruptWatch::~InterruptWatch() {
  stopping_.store(true);
  watcher_.join();
  const sigset_t set = WatchedSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void InterruptWatch::EndIfInterrupted() {
  const int sig = signal_.load();
  if (sig == 0) {
    return;
  }
  stopping_.store(true);
  if (watcher_.joinable()) {
    watcher_.join();
  }
  static_cast<void>(::signal(sig, SIG_DFL));
  const sigset_t set = WatchedSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  static_cast<void>(::raise(sig));
}

}  // namespace korvane::platform
