/*
 * Makes the output of a convert run durable in two steps. FlushWritten closes a batch's
 * temporaries and flushes each file system they are on, which has to come before the renames;
 * FlushBatch then keeps the folders renamed in open, so that one flush a folder covers the
 * renames. The threads share the held folders under one mutex, and failed folder flushes are added
 * to the caller's list.
 */
#include "flush_batch.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace korvane::cli {

korvane::platform::Flush ReplacementFlush(SyncMode mode) {
  using korvane::platform::Flush;
  return mode == SyncMode::Each ? Flush::Each : mode == SyncMode::None ? Flush::None : Flush::Batch;
}

std::size_t FilesFlushedTogether(unsigned threads) {
  constexpr std::size_t kMost = 32;
  // A batch's jobs hold their file and folder open till renamed, and each thread has
  // kBatchesInFlight batches in flight; ThreadsOf keeps 8 a thread and 24 for the run besides.
  constexpr std::size_t kFilesPerJob = 2;
  constexpr std::size_t kBatchesPerThread = kBatchesInFlight;
  const std::size_t budget = korvane::platform::OpenFileBudget();
  const std::size_t kept = 24 + std::size_t{8} * threads;
  if (budget <= kept) {
    return 0;
  }
  const std::size_t batches = threads > 1 ? kBatchesPerThread * threads : 1;
  // With 4 threads, kept is 24 + 32 = 56 and 8 batches may be in flight: a budget of 256 gives 200
  // / 16 = 12 files a batch, and one of 1024 gives 60, cut to 32.
  return std::min(kMost, (budget - kept) / (batches * kFilesPerJob));
}

// Closes without flushing, as errors could no longer be told here: Flush has to be called before
// the object goes.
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
  // Cleared so that the folder has one owner and is not closed twice; on the early return above it
  // stays the caller's to close.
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

std::vector<int> FlushWritten(std::span<const WrittenFile> files,
                              const std::function<bool()>& stopping) {
  int closed = 0;
  for (const WrittenFile& file : files) {
    // Goes on after a failure, so that no temporary of the batch stays open; the first error is
    // the one kept.
    const int error = korvane::platform::CloseReplacement(*file.replacement);
    if (error != 0 && closed == 0) {
      closed = error;  // the batch is not flushed: none of it is renamed
    }
  }
  std::vector<std::pair<std::uint64_t, int>> flushes;  // device, error
  for (const WrittenFile& file : files) {
    const std::uint64_t device = file.replacement->made.device;
    // A failed flush is noted too, so a device is tried once and its error refuses each of its
    // files.
    if (closed == 0 && !stopping() &&
        std::none_of(flushes.begin(), flushes.end(),
                     [device](const auto& flush) { return flush.first == device; })) {
      flushes.emplace_back(device, korvane::platform::FlushFileSystem(file.folder));
    }
  }
  std::vector<int> errors;
  errors.reserve(files.size());
  for (const WrittenFile& file : files) {
    const auto flush = std::find_if(flushes.begin(), flushes.end(), [&file](const auto& made) {
      return made.first == file.replacement->made.device;
    });
    errors.push_back(flush != flushes.end() ? flush->second : closed);
  }
  return errors;
}

}  // namespace korvane::cli
