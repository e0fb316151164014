// What one worker thread of a run holds: its own detector and read buffer, made by the thread
// that uses it when first needed.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "file_verdict.h"

namespace korvane::cli {

struct Worker {
  Worker() : detector(CreateDetector(), &korvane_detector_free), in(kPieceSize) {}
  std::unique_ptr<korvane_detector, decltype(&korvane_detector_free)> detector;
  std::vector<unsigned char> in;
  // The batch in hand is flushed to disk as a whole (--sync=batch): its files are written now
  // and renamed once all are on the disk.
  bool flushTogether = false;
};

// One worker's state a thread; each thread touches only its own.
class Workers {
 public:
  explicit Workers(std::size_t threads) : workers_(threads) {}
  std::size_t Count() const { return workers_.size(); }
  // The thread's worker, made when first needed; null without memory.
  Worker* At(std::size_t worker) {
    std::unique_ptr<Worker>& own = workers_[worker];
    if (!own) {
      try {
        own = std::make_unique<Worker>();
      } catch (const std::bad_alloc&) {
        return nullptr;  // said by the caller as the file's "out of memory"
      }
    }
    return own->detector ? own.get() : nullptr;
  }

 private:
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace korvane::cli
