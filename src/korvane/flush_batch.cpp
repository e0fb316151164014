#include "flush_batch.h"

#include <utility>

namespace korvane::cli {

korvane::platform::Flush ReplacementFlush(SyncMode mode) {
  using korvane::platform::Flush;
  return mode == SyncMode::Each ? Flush::Each : mode == SyncMode::None ? Flush::None : Flush::Batch;
}

FlushBatch::~FlushBatch() {
  for (const Held& held : held_) {
    korvane::platform::CloseFile(held.folder);
  }
}

void FlushBatch::Hold(korvane::platform::File& folder, std::string shown,
                      std::vector<FlushFailure>& failures) {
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

void FlushBatch::Flush(std::vector<FlushFailure>& failures) {
  const std::scoped_lock lock(mutex_);
  FlushLocked(failures);
}

void FlushBatch::FlushLocked(std::vector<FlushFailure>& failures) {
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
