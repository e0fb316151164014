#include "count_bytes.h"
#include "core_words.h"

#include <array>
#include <string>

#include "checked_io.h"
#include "detect/quick_window.h"

namespace vrk {
namespace {

// The rest of a large regular file, counted by several threads into histograms of their own.
// Leaves the input where its bytes were counted up to, for the reads in order that follow.
void CountRestWithThreads(Console& console, const NamedFile& input, ByteHistogram& histogram,
                          const ThreadedReading& threads, std::size_t firstRead) {
  const auto job = LargeRest(threads.tuning, input.file, firstRead);
  if (!job) {
    return;
  }
  std::array<ByteHistogram, MaxWorkers> partial{};
  const RangeOutcome outcome = ReadRanges(
      *job, threads.pool, [&partial](unsigned worker, std::span<const unsigned char> bytes) {
        AddBytes(partial[worker], bytes);
      });
  if (outcome.readError != 0) {
    StopOnIoError(console, outcome.readError, "read", input.label, input.file);
  }
  for (const ByteHistogram& counted : partial) {
    for (std::size_t b = 0; b < counted.counts.size(); ++b) {
      histogram.counts[b] += counted.counts[b];
    }
  }
  SeekOrStop(console, input, outcome.reached);
}

}  // namespace

void CountBytes(Console& console, std::optional<std::string_view> name, ByteHistogram& histogram,
                bool wholeFile, std::span<unsigned char> buffer, const ThreadedReading& threads) {
  ClearHistogram(histogram);
  NamedFile input{platform::StandardInput(), StandardInputLabel};
  if (name) {
    const auto opened = platform::OpenFile(*name);
    if (!opened) {
      Fatal(console, "File not found: " + std::string(*name));
    }
    input = {*opened, *name};
  }
  // Quick mode looks at one read of one block, however many bytes it returned.
  const std::span<unsigned char> window = wholeFile ? buffer : buffer.first(QuickDetectionWindow);
  for (bool first = true;; first = false) {
    const std::size_t n = ReadOrStop(console, input, window);
    if (n == 0) {
      break;
    }
    AddBytes(histogram, window.first(n));
    if (!wholeFile) {
      break;
    }
    if (first) {
      CountRestWithThreads(console, input, histogram, threads, n);
    }
  }
  CloseOrStop(console, input);
}

}  // namespace vrk
