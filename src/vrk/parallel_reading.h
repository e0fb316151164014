// Large regular files read by several threads: each reads one range of the file at its offsets,
// into a buffer of its own, and works on the blocks as they come. Memory stays fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "checked_io.h"
#include "core_words.h"
#include "file_services.h"

namespace vrk {

inline constexpr unsigned MaxWorkers = 8;
inline constexpr unsigned DefaultWorkers = 8;

// How the runs split files among threads. The program takes the defaults; tests take tiny blocks
// and no minimum, so that a few bytes already go through several threads.
struct RunTuning {
  // Bytes a thread reads at a time: 2 MiB for eight threads.
  std::size_t blockSize = std::size_t{256} * 1024;
  // Files with fewer bytes left than this are read by one thread: measured on 15 cores, eight
  // threads lose at 4 MiB, break even at 8 and take a third off at 16.
  std::uint64_t parallelMinimum = std::uint64_t{8} << 20U;
  // 0 takes one thread per processor, at most DefaultWorkers; otherwise at most MaxWorkers.
  unsigned workers = 0;
};

unsigned WorkerCount(const RunTuning& tuning);

// The block buffers of a run, allocated when a file first needs them and kept for the next.
class BlockPool {
 public:
  // Page-aligned slots of `size` bytes each.
  struct Slots {
    std::span<unsigned char> bytes;
    std::size_t stride = 0;
    std::size_t size = 0;
    std::span<unsigned char> Slot(std::size_t index) const {
      return bytes.subspan(index * stride, size);
    }
  };
  Slots Take(std::size_t count, std::size_t size);

 private:
  std::unique_ptr<IoBuffer[]> buffers_;
  std::size_t count_ = 0;
};

// What a run needs to read large files with threads.
struct ThreadedReading {
  const RunTuning& tuning;
  BlockPool& pool;
};

struct RangeJob {
  platform::File source;
  std::uint64_t start = 0;  // the bytes [start, end) are read
  std::uint64_t end = 0;
  std::size_t blockSize = 0;
  unsigned workers = 1;
};

// After a first read of `firstRead` bytes: the rest of a regular file from where it stands to its
// size, when that is large enough for threads; nothing otherwise, as for pipes. Only a first read
// of a block's length (or of the 32 KiB a Windows call moves) asks the system for the size, so
// small files cost no extra call.
std::optional<RangeJob> LargeRest(const RunTuning& tuning, platform::File file,
                                  std::size_t firstRead);

struct RangeOutcome {
  // Where reading in order goes on: `end`, or less when the file shrank meanwhile.
  std::uint64_t reached = 0;
  // The error of the failed read with the lowest offset, 0 when none failed.
  int readError = 0;
};

// The bytes split into one range a worker, `work` called on each block as read (with the
// worker's number), in no order; after the first failure the workers stop.
RangeOutcome ReadRanges(const RangeJob& job, BlockPool& pool,
                        const std::function<void(unsigned, std::span<const unsigned char>)>& work);

}  // namespace vrk
