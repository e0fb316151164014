#include "flush_batch.h"

#include <algorithm>
#include <utility>

namespace korvane::cli {

korvane::platform::Flush ReplacementFlush(SyncMode mode) {
  using korvane::platform::Flush;
  return mode == SyncMode::Each ? Flush::Each : mode == SyncMode::None ? Flush::None : Flush::Batch;
}

std::size_t FilesFlushedTogether(unsigned threads) {
  constexpr std::size_t kMost = 32;
  // A batch's jobs hold their file and folder open till renamed, and each thread has
  // kBatchesInFlight batches in flight; ThreadsOf keeps 8 a thread and 16 for the run besides.
  constexpr std::size_t kFilesPerJob = 2;
  constexpr std::size_t kBatchesPerThread = kBatchesInFlight;
  const std::size_t budget = korvane::platform::OpenFileBudget();
  const std::size_t kept = 16 + std::size_t{8} * threads;
  if (budget <= kept) {
    return 0;
  }
  const std::size_t batches = threads > 1 ? kBatchesPerThread * threads : 1;
  return std::min(kMost, (budget - kept) / (batches * kFilesPerJob));
}

FlushBatch::~FlushBatch() {
  for (const Held& held : held_) {
    korvane::platform::CloseFile(held.folder);
  }
}

void FlushBatch::Hold(korvane::platform::File& folder, std::string shown,
                      std::vector<ErrorRecord>& failures) {
  const std::scoped_lock lock(mutex_);
  for (const Held& held : held_) {
    if (held.shown == shown) {
      return;
    }
  }
  if (held_.size() == kMostHeld) {
    FlushLocked(failures);
  }
  held_.push_back(Held{folder, std::move(shown)});
  folder = korvane::platform::File{};
}

void FlushBatch::Flush(std::vector<ErrorRecord>& failures) {
  const std::scoped_lock lock(mutex_);
  FlushLocked(failures);
}

void FlushBatch::FlushLocked(std::vector<ErrorRecord>& failures) {
  for (const Held& held : held_) {
    if (const int error = korvane::platform::FlushFolder(held.folder); error != 0) {
      failures.push_back(
          {held.shown.empty() ? "." : held.shown,
           "cannot flush the folder to disk (its files' renames may not survive a crash): " +
               korvane::platform::ErrorText(error)});
    }
    korvane::platform::CloseFile(held.folder);
  }
  held_.clear();
}

}  // namespace korvane::cli
