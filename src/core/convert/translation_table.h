// The byte substitution of a conversion: one table entry per byte value, built from two letter
// rows, so that only the source charset's 18 letter codes change.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "charset/charset_registry.h"
#include "kernels/vector_level.h"

namespace korvane::core {

using TranslationTable = std::array<std::uint8_t, 256>;

constexpr TranslationTable BuildTranslation(CharsetId source, CharsetId target) {
  TranslationTable table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    table[b] = static_cast<std::uint8_t>(b);
  }
  for (std::size_t j = 0; j < LetterCount; ++j) {
    table[CharsetRegistry[source].letterRow[j]] = CharsetRegistry[target].letterRow[j];
  }
  return table;
}

// Replaces each byte by its table entry, with the best vector level this processor has. The table
// must map every byte below 0x80 to itself, as every table BuildTranslation makes from an 8-bit
// source charset does.
void TranslateBytes(const TranslationTable& table, std::span<unsigned char> bytes);
// The same with the given level, which must be available: shuffle lookups whose cost does not
// depend on the text, or (Portable) a loop that steps over ASCII runs.
void TranslateBytesAt(VectorLevel level, const TranslationTable& table,
                      std::span<unsigned char> bytes);
// Stepping over ASCII runs without vector instructions: what other architectures run, and the
// reference of the vector paths.
void TranslateBytesPortable(const TranslationTable& table, std::span<unsigned char> bytes);

}  // namespace korvane::core
