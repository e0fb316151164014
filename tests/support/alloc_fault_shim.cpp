// A preload library that makes one allocation of a program fail, as memory running out would:
// the K-th malloc a thread makes after its first write to a file whose path holds a text returns
// null (and operator new, which calls it, throws std::bad_alloc). Counting on the thread that
// wrote puts the fault in one file's conversion whatever the other threads do.
//   KORVANE_ALLOC_FAULT_PATH=TEXT  the write that arms the fault: to a descriptor whose path
//                                  (from /proc/self/fd) holds TEXT
//   KORVANE_ALLOC_FAULT_NTH=K      the malloc that fails after it, counted from 0 (default 0)
// Every other call goes on to the next definition (the C library's, or a sanitizer's), so a
// sanitizer build still sees each allocation.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// -1: not armed on this thread; else the allocations still to pass before the one that fails.
__attribute__((tls_model("initial-exec"))) thread_local long tCountdown = -1;
std::atomic<bool> gArmed{false};  // the fault falls once in a run

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool WritesToMarked(int fd) {
  const char* text = std::getenv("KORVANE_ALLOC_FAULT_PATH");
  if (text == nullptr || text[0] == '\0' || gArmed.load(std::memory_order_relaxed)) {
    return false;
  }
  char link[64];
  static_cast<void>(std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd));
  char path[4096];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) {
    return false;
  }
  path[n] = '\0';
  return std::strstr(path, text) != nullptr && !gArmed.exchange(true);
}

bool FailsNow() {
  return tCountdown >= 0 && tCountdown-- == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (WritesToMarked(fd)) {
    const char* nth = std::getenv("KORVANE_ALLOC_FAULT_NTH");
    tCountdown = nth == nullptr ? 0 : std::strtol(nth, nullptr, 10);
  }
  return next(fd, bytes, size);
}

// The C library's malloc, which operator new calls where the program links the C++ library into
// itself (its operator new then is its own alone): a null there is a std::bad_alloc above.
extern "C" void* malloc(size_t size) {
  static void* (*next)(size_t) = nullptr;
  if (next == nullptr) {
    next = Next<void* (*)(size_t)>("malloc");
  }
  return FailsNow() ? nullptr : next(size);
}

// operator new where a shared library defines it (a sanitizer's runtime, which calls no malloc).
// Each allocation is the next definition's, so its own operator delete frees it.
void* operator new(std::size_t size) {  // NOLINT(misc-new-delete-overloads)
  static void* (*next)(std::size_t) = nullptr;
  if (next == nullptr) {
    next = Next<void* (*)(std::size_t)>("_Znwm");
  }
  if (FailsNow()) {
    throw std::bad_alloc();
  }
  return next(size);
}
