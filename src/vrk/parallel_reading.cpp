/*
 * Splits the unread rest of a large regular file into one run of blocks per worker and reads the
 * runs concurrently at explicit offsets. LargeRest decides whether threads are used and describes
 * the job; ReadRanges takes buffers from the pool, runs and joins the threads, then merges their
 * ends into one outcome. Each worker has its own buffer slot and end record, so the failure flag
 * is the only variable here that several of them write.
 */
#include "parallel_reading.h"
#include "core_words.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace vrk {
namespace {

// A block inside the file's known size: one read unless the system moves less at a time, or the
// file shrank meanwhile.
platform::ReadResult ReadWholeBlock(platform::File file, std::uint64_t offset,
                                    std::span<unsigned char> bytes) {
  std::size_t count = 0;
  while (count < bytes.size()) {
    const platform::ReadResult result =
        platform::ReadAt(file, offset + count, bytes.subspan(count));
    if (result.error != 0) {
      return result;
    }
    if (result.count == 0) {
      break;
    }
    count += result.count;
  }
  return {count, 0};
}

}  // namespace

unsigned WorkerCount(const RunTuning& tuning) {
  if (tuning.workers != 0) {
    return std::min(tuning.workers, MaxWorkers);
  }
  // The lower bound keeps one worker even if the processor count comes back as 0.
  return std::clamp(platform::ProcessorCount(), 1U, DefaultWorkers);
}

BlockPool::Slots BlockPool::Take(std::size_t count, std::size_t size) {
  // Every slot starts on a page of its own.
  const std::size_t stride = (size + alignof(IoBuffer) - 1) / alignof(IoBuffer) * alignof(IoBuffer);
  const std::size_t buffers = (count * stride + sizeof(IoBuffer) - 1) / sizeof(IoBuffer);
  // Growing replaces the old buffers, so slots from an earlier Take must no longer be in use.
  if (count_ < buffers) {
    buffers_ = std::make_unique_for_overwrite<IoBuffer[]>(buffers);
    count_ = buffers;
  }
  // The buffers lie end to end, so their bytes are one span.
  auto* const bytes = reinterpret_cast<unsigned char*>(buffers_.get());
  return {std::span(bytes, buffers * sizeof(IoBuffer)), stride, size};
}

std::optional<RangeJob> LargeRest(const RunTuning& tuning, platform::File file,
                                  std::size_t firstRead) {
  constexpr std::size_t SmallestSystemMove = std::size_t{32} * 1024;
  if (firstRead < std::min(tuning.blockSize, SmallestSystemMove)) {
    return std::nullopt;
  }
  const auto extent = platform::RegularFileExtent(file);
  // The position is compared first because the unsigned subtraction would wrap if the file had
  // shrunk below it.
  if (!extent || extent->position >= extent->size ||
      extent->size - extent->position < tuning.parallelMinimum) {
    return std::nullopt;
  }
  return RangeJob{file, extent->position, extent->size, tuning.blockSize, WorkerCount(tuning)};
}

RangeOutcome ReadRanges(const RangeJob& job, BlockPool& pool,
                        const std::function<void(unsigned, std::span<const unsigned char>)>& work) {
  struct RangeEnd {
    std::uint64_t offset = 0;
    int error = 0;
  };
  std::array<RangeEnd, MaxWorkers> ends{};
  const BlockPool::Slots buffers = pool.Take(job.workers, job.blockSize);
  const std::uint64_t blocks = (job.end - job.start + job.blockSize - 1) / job.blockSize;
  std::atomic<bool> failed = false;
  const auto readRange = [&](unsigned worker) {
    // With 10 bytes from offset 0, blocks of 4 and two workers there are 3 blocks: worker 0 reads
    // [0, 4) and worker 1 reads [4, 10), its stop cut from 12 to the end. With more workers than
    // blocks, some ranges are empty.
    const std::uint64_t first = blocks * worker / job.workers;
    const std::uint64_t last = blocks * (worker + 1) / job.workers;
    std::uint64_t offset = job.start + first * job.blockSize;
    const std::uint64_t stop = std::min(job.end, job.start + last * job.blockSize);
    // Relaxed order is enough: the flag only asks for an early stop, and the end records are read
    // after the join.
    while (offset < stop && !failed.load(std::memory_order_relaxed)) {
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(job.blockSize, stop - offset));
      const std::span<unsigned char> bytes = buffers.Slot(worker).first(wanted);
      const platform::ReadResult result = ReadWholeBlock(job.source, offset, bytes);
      if (result.error != 0) {
        ends[worker] = {offset, result.error};
        failed = true;
        return;
      }
      work(worker, bytes.first(result.count));
      offset += result.count;
      if (result.count < wanted) {
        break;  // the file shrank
      }
    }
    ends[worker] = {offset, 0};
  };
  {
    // Started here and joined at the end of the block, however it is left.
    std::vector<std::jthread> threads;
    threads.reserve(job.workers);
    for (unsigned worker = 0; worker < job.workers; ++worker) {
      threads.emplace_back(readRange, worker);
    }
  }
  RangeOutcome outcome{0, 0};
  // Ranges ascend with the worker number, so the first error found here has the lowest offset of
  // those recorded.
  for (unsigned worker = 0; worker < job.workers; ++worker) {
    if (ends[worker].error != 0) {
      return {ends[worker].offset, ends[worker].error};
    }
    outcome.reached = std::max(outcome.reached, ends[worker].offset);
  }
  return outcome;
}

}  // namespace vrk
