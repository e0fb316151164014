#include "convert/translation_table.h"

#include <array>

#include "convert/nibble_translation.h"
#include "kernels/high_bytes.h"

namespace korvane::core {
namespace {

template <bool Vector>
void TranslateHighBytes(const TranslationTable& table, std::span<unsigned char> bytes) {
  std::size_t start = 0;
  for (; start + HighScanStep <= bytes.size(); start += HighScanStep) {
    unsigned char* const step = bytes.data() + start;
    std::uint64_t mask = HighMask<Vector>(step);
    if (mask == 0) {
      continue;
    }
    // Most steps of Lithuanian text hold no more high bytes than this. The lookups past the last
    // one land on the step's last byte; all loads come before the stores and the table maps
    // ASCII to itself, so every store there writes that byte's own translation.
    constexpr std::size_t Unconditional = 6;
    std::array<std::size_t, Unconditional> at{};
    std::array<unsigned char, Unconditional> value{};
    for (std::size_t k = 0; k < Unconditional; ++k) {
      at[k] = LowestOrLast(mask);
      value[k] = table[step[at[k]]];
      mask &= mask - 1;
    }
    for (std::size_t k = 0; k < Unconditional; ++k) {
      step[at[k]] = value[k];
    }
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t i = LowestOrLast(mask);
      step[i] = table[step[i]];
    }
  }
  unsigned char* const tail = bytes.data() + start;
  for (std::uint64_t mask = HighMaskOfTail(tail, bytes.size() - start); mask != 0;
       mask &= mask - 1) {
    const std::size_t i = LowestOrLast(mask);
    tail[i] = table[tail[i]];
  }
}

}  // namespace

void TranslateBytes(const TranslationTable& table, std::span<unsigned char> bytes) {
  TranslateBytesAt(BestVectorLevel(), table, bytes);
}

void TranslateBytesAt(VectorLevel level, const TranslationTable& table,
                      std::span<unsigned char> bytes) {
  switch (level) {
#if defined(__x86_64__) || defined(__i386__)
    case VectorLevel::Avx2:
      TranslateBytesAvx2(table, bytes);
      return;
    case VectorLevel::Ssse3:
      TranslateBytesSsse3(table, bytes);
      return;
#else
    case VectorLevel::Avx2:
    case VectorLevel::Ssse3:
#endif
    case VectorLevel::Portable:
      break;
  }
  // Without shuffles, stepping over ASCII runs, with SSE2 masks where the build has them.
  TranslateHighBytes<HighScanIsVector>(table, bytes);
}

void TranslateBytesPortable(const TranslationTable& table, std::span<unsigned char> bytes) {
  TranslateHighBytes<false>(table, bytes);
}

}  // namespace korvane::core
