#include "convert/nibble_translation.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane::core {
namespace {

constexpr std::size_t HighRows = 8;

// For each high row that changes some byte: the row number (8 to 15) and, per low nibble, the
// XOR that turns the byte into its translation.
struct ChangedRows {
  std::array<std::array<unsigned char, 16>, HighRows> delta{};
  std::array<unsigned char, HighRows> row{};
  std::size_t count = 0;
};

ChangedRows FindChangedRows(const TranslationTable& table) {
  ChangedRows rows;
  for (std::size_t high = 8; high < 16; ++high) {
    std::array<unsigned char, 16> delta{};
    bool changes = false;
    for (std::size_t low = 0; low < 16; ++low) {
      const std::size_t b = high * 16 + low;
      delta[low] = static_cast<unsigned char>(table[b] ^ b);
      changes = changes || delta[low] != 0;
    }
    if (changes) {
      rows.delta[rows.count] = delta;
      rows.row[rows.count] = static_cast<unsigned char>(high);
      ++rows.count;
    }
  }
  return rows;
}

void TranslateTail(const TranslationTable& table, std::span<unsigned char> bytes) {
  for (unsigned char& b : bytes) {
    b = table[b];
  }
}

// A byte XORed with its row number shifted up has a zero high nibble exactly in its own row; a
// saturating add of 0x70 then leaves it below 0x80, where a shuffle looks up its low nibble, and
// lifts every other byte to 0x80 or above, where a shuffle gives 0.
__attribute__((target("ssse3"))) __m128i Translate16(__m128i x, const ChangedRows& rows) {
  const __m128i lift = _mm_set1_epi8(0x70);
  __m128i delta = _mm_setzero_si128();
  for (std::size_t r = 0; r < rows.count; ++r) {
    const __m128i key = _mm_set1_epi8(static_cast<char>(rows.row[r] << 4U));
    const __m128i index = _mm_adds_epu8(_mm_xor_si128(x, key), lift);
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.delta[r].data()));
    delta = _mm_or_si128(delta, _mm_shuffle_epi8(row, index));
  }
  return _mm_xor_si128(x, delta);
}

__attribute__((target("avx2"))) __m256i Translate32(__m256i x, const ChangedRows& rows) {
  const __m256i lift = _mm256_set1_epi8(0x70);
  __m256i delta = _mm256_setzero_si256();
  for (std::size_t r = 0; r < rows.count; ++r) {
    const __m256i key = _mm256_set1_epi8(static_cast<char>(rows.row[r] << 4U));
    const __m256i index = _mm256_adds_epu8(_mm256_xor_si256(x, key), lift);
    const __m256i row = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.delta[r].data())));
    delta = _mm256_or_si256(delta, _mm256_shuffle_epi8(row, index));
  }
  return _mm256_xor_si256(x, delta);
}

}  // namespace

// The table maps ASCII and unchanged rows to themselves, so a table without changed rows has
// nothing to do.
__attribute__((target("ssse3"))) void TranslateBytesSsse3(const TranslationTable& table,
                                                          std::span<unsigned char> bytes) {
  const ChangedRows rows = FindChangedRows(table);
  if (rows.count == 0) {
    return;
  }
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    auto* const at = reinterpret_cast<__m128i*>(bytes.data() + i);
    const __m128i a = Translate16(_mm_loadu_si128(at), rows);
    const __m128i b = Translate16(_mm_loadu_si128(at + 1), rows);
    _mm_storeu_si128(at, a);
    _mm_storeu_si128(at + 1, b);
  }
  TranslateTail(table, bytes.subspan(i));
}

__attribute__((target("avx2"))) void TranslateBytesAvx2(const TranslationTable& table,
                                                        std::span<unsigned char> bytes) {
  const ChangedRows rows = FindChangedRows(table);
  if (rows.count == 0) {
    return;
  }
  std::size_t i = 0;
  for (; i + 64 <= bytes.size(); i += 64) {
    auto* const at = reinterpret_cast<__m256i*>(bytes.data() + i);
    const __m256i a = Translate32(_mm256_loadu_si256(at), rows);
    const __m256i b = Translate32(_mm256_loadu_si256(at + 1), rows);
    _mm256_storeu_si256(at, a);
    _mm256_storeu_si256(at + 1, b);
  }
  TranslateTail(table, bytes.subspan(i));
}

}  // namespace korvane::core

#endif
