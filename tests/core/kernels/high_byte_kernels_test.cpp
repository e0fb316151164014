// The kernels, at every vector level this processor has and portable, against a byte-at-a-time
// reference: every charset pair, buffers of odd lengths at odd offsets, sparse and dense high bytes
// (dense ones take the counting path that counts whole steps).
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "convert/translation_table.h"
#include "detect/byte_histogram.h"

namespace korvane::core {
namespace {

// Zero covers the empty window. Values just below, at and above 32, 64 and 128 exercise the change
// from whole steps to leftover bytes, and 4099 leaves three bytes after 4096.
constexpr std::size_t Lengths[] = {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000, 4099};
// Shifts the window's start, so it falls on different alignments.
constexpr std::size_t Offsets[] = {0, 1, 3, 8, 15, 17};
// Spare bytes after the window. Whole buffers are compared after translation, so a write past the
// end shows up here.
constexpr std::size_t Guard = 24;

// One in `every` bytes is high; the rest are ASCII.
std::vector<unsigned char> RandomBytes(std::mt19937& random, std::size_t size, unsigned every) {
  std::vector<unsigned char> bytes(size);
  for (unsigned char& b : bytes) {
    // One draw serves twice: its remainder picks high or ASCII, and its bits from the ninth up
    // give the value. With every = 4, 0x1234 divides evenly and becomes 0x92, while 0x1235 becomes
    // 0x12.
    const auto value = static_cast<unsigned>(random());
    b = static_cast<unsigned char>(value % every == 0 ? 0x80U | (value >> 8U)
                                                      : (value >> 8U) & 0x7FU);
  }
  return bytes;
}

struct Density {
  const char* name;
  // Used as a divisor, so it must not be 0; 1 makes every byte high.
  unsigned every;
};
constexpr Density Densities[] = {
    {"all high", 1}, {"random", 2}, {"one in four", 4}, {"prose-like", 12}};

TEST(HighByteKernels, TranslationMatchesTableLookupForEveryPair) {
  // The fixed seed repeats the same bytes on each run, so a failure can be reproduced.
  std::mt19937 random(20261222);
  for (CharsetId source = FirstEightBitCharset; source < CharsetCount; ++source) {
    for (CharsetId target = AsciiCharset; target < CharsetCount; ++target) {
      const TranslationTable table = BuildTranslation(source, target);
      for (const Density& density : Densities) {
        for (const std::size_t length : Lengths) {
          for (const std::size_t offset : Offsets) {
            const std::vector<unsigned char> original =
                RandomBytes(random, offset + length + Guard, density.every);
            // Only the window is translated in the reference; the bytes around it must come back
            // unchanged.
            std::vector<unsigned char> expected = original;
            for (std::size_t i = offset; i < offset + length; ++i) {
              expected[i] = table[expected[i]];
            }
            for (const VectorLevel level : VectorLevels) {
              if (!VectorLevelAvailable(level)) {
                continue;
              }
              // Translation works in place and a second pass would convert again, so each variant
              // starts from a new copy.
              std::vector<unsigned char> vector = original;
              TranslateBytesAt(level, table, std::span(vector).subspan(offset, length));
              ASSERT_EQ(vector, expected)
                  << "level " << static_cast<int>(level) << " " << int{source} << "->"
                  << int{target} << " " << density.name << " length " << length << " at " << offset;
            }
            // These two entry points are checked outside the level loop, so they run even where no
            // vector level is available.
            std::vector<unsigned char> vector = original;
            TranslateBytes(table, std::span(vector).subspan(offset, length));
            std::vector<unsigned char> portable = original;
            TranslateBytesPortable(table, std::span(portable).subspan(offset, length));
            ASSERT_EQ(vector, expected) << int{source} << "->" << int{target} << " " << density.name
                                        << " length " << length << " at " << offset;
            ASSERT_EQ(portable, expected)
                << int{source} << "->" << int{target} << " " << density.name << " length " << length
                << " at " << offset;
          }
        }
      }
    }
  }
}

TEST(HighByteKernels, HistogramCountsEveryHighByteExactly) {
  std::mt19937 random(1257);
  for (const Density& density : Densities) {
    for (const std::size_t length : Lengths) {
      for (const std::size_t offset : Offsets) {
        const std::vector<unsigned char> bytes =
            RandomBytes(random, offset + length + Guard, density.every);
        // Bytes beyond the window can be high as well, so a kernel that counts past the end gives
        // too large a count.
        const auto window = std::span(bytes).subspan(offset, length);
        ByteHistogram expected;
        for (const unsigned char b : window) {
          // ASCII bytes add nothing, so equality also requires the kernels to leave the lower 128
          // counters at zero.
          expected.counts[b] += b >= 0x80 ? 1 : 0;
        }
        // Counts add up across calls, so count the window twice.
        ByteHistogram vector;
        AddBytes<true>(vector, window);
        AddBytes<true>(vector, window);
        ByteHistogram portable;
        AddBytes<false>(portable, window);
        AddBytes<false>(portable, window);
        // The reference saw the window once and the kernels twice, so it is doubled. A kernel that
        // overwrote earlier counts would end at half.
        for (std::uint64_t& count : expected.counts) {
          count *= 2;
        }
        ASSERT_EQ(vector.counts, expected.counts)
            << density.name << " length " << length << " at " << offset;
        ASSERT_EQ(portable.counts, expected.counts)
            << density.name << " length " << length << " at " << offset;
      }
    }
  }
}

}  // namespace
}  // namespace korvane::core
