// --sync: how a replace is flushed to disk. With batch, the folder of each file renamed is held
// open for one flush of all the renames made in it, instead of one flush a file; only a few are
// held (each is a descriptor), so when too many are, those are flushed first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "file_services.h"
#include "options.h"
#include "records.h"
#include "replace_file.h"

namespace korvane::cli {

// What the replacement of one file flushes itself, by --sync.
korvane::platform::Flush ReplacementFlush(SyncMode mode);

// With batch, where the system has a flush of a whole file system, a batch of files is written,
// flushed with one such flush and only then renamed: the files a batch holds on `threads` threads
// (up to 32, fewer where the open file limit would not hold the batches in flight); 1 or 0
// where none are flushed together.
std::size_t FilesFlushedTogether(unsigned threads);
// A batch of fewer files flushes each of them instead: on a file system other programs write to,
// the flush of the whole of it waits for their data too.
inline constexpr std::size_t kFlushedTogetherFrom = 4;
// Batches in flight a thread: one in hand, one waiting for it.
inline constexpr std::size_t kBatchesInFlight = 2;

// A temporary of a batch, written and still open, and the folder it was made in.
struct WrittenFile {
  korvane::platform::Replacement* replacement;
  korvane::platform::File folder;
};
// Closes each temporary of a batch and flushes each file system they were written to once
// (a tree may hold another mounted in it), through the folder of its first file there; a
// failed close flushes nothing. The error that refuses each file's rename, 0 to rename it.
std::vector<int> FlushWritten(std::span<const WrittenFile> files,
                              const std::function<bool()>& stopping);

// Safe on several threads.
class FlushBatch {
 public:
  FlushBatch() = default;
  FlushBatch(const FlushBatch&) = delete;
  FlushBatch& operator=(const FlushBatch&) = delete;
  ~FlushBatch();

  // Takes the folder (the caller's is cleared) of a file renamed in the folder shown as `shown`,
  // unless that folder is held already.
  void Hold(korvane::platform::File& folder, std::string shown, std::vector<ErrorRecord>& failures);
  // Flushes and lets go every folder held; a folder whose flush failed is an error of its path
  // as shown ("." for the one the run started in).
  void Flush(std::vector<ErrorRecord>& failures);

 private:
  void FlushLocked(std::vector<ErrorRecord>& failures);

  struct Held {
    korvane::platform::File folder;
    std::string shown;
  };
  static constexpr std::size_t kMostHeld = 8;
  std::mutex mutex_;
  std::vector<Held> held_;
};

}  // namespace korvane::cli
