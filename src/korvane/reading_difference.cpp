/*
 * Decodes the same bytes under two code pages and returns the word around the first character on
 * which they disagree, as each page reads it. Each byte gives exactly one character, so an index
 * means the same byte in both texts and one pair of bounds serves both.
 */
#include "reading_difference.h"

#include <cstdint>
#include <vector>

#include "korvane/korvane.h"

namespace korvane::cli {
namespace {

// Only this many leading bytes are compared; a difference further on counts as none.
constexpr std::size_t kMostBytes = 4096;

// The characters a page makes of each byte (U+FFFD for a byte it leaves undefined).
std::vector<std::uint32_t> Read(std::span<const unsigned char> bytes, int page) {
  std::vector<std::uint32_t> text;
  text.reserve(bytes.size());
  for (const unsigned char byte : bytes) {
    std::uint32_t c = 0xFFFD;
    if (korvane_codepage_unicode(page, byte, &c) != KORVANE_OK) {
      c = 0xFFFD;
    }
    text.push_back(c);
  }
  return text;
}

bool IsSpaceOrPunctuation(std::uint32_t c) {
  return c <= 0x20 || c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' ||
         c == '(' || c == ')' || c == '"' || c == '\'';
}

// Encodes the characters from `from` up to but not including `to`, for values up to U+FFFF: U+2554
// becomes E2 95 94.
std::string Utf8Of(const std::vector<std::uint32_t>& text, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    const std::uint32_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0U | c >> 6U);
      out += static_cast<char>(0x80U | (c & 0x3FU));
    } else {
      out += static_cast<char>(0xE0U | c >> 12U);
      out += static_cast<char>(0x80U | (c >> 6U & 0x3FU));
      out += static_cast<char>(0x80U | (c & 0x3FU));
    }
  }
  return out;
}

}  // namespace

std::optional<DifferingWords> FirstDifference(std::span<const unsigned char> bytes, int first,
                                              int second) {
  bytes = bytes.first(std::min(bytes.size(), kMostBytes));
  const std::vector<std::uint32_t> a = Read(bytes, first);
  const std::vector<std::uint32_t> b = Read(bytes, second);
  std::size_t at = 0;
  while (at < a.size() && a[at] == b[at]) {
    ++at;
  }
  if (at == a.size()) {
    return std::nullopt;
  }
  // The word around it, bounded where both readings have a space or a mark.
  std::size_t start = at;
  // A separator in either reading ends the word. The differing character itself is kept even when
  // it is one.
  while (start > 0 && !IsSpaceOrPunctuation(a[start - 1]) && !IsSpaceOrPunctuation(b[start - 1])) {
    --start;
  }
  std::size_t end = at + 1;
  // The limit of 40 only stops growth to the right; a longer stretch before the difference is kept
  // whole.
  while (end < a.size() && !IsSpaceOrPunctuation(a[end]) && !IsSpaceOrPunctuation(b[end]) &&
         end - start < 40) {
    ++end;
  }
  return DifferingWords{Utf8Of(a, start, end), Utf8Of(b, start, end)};
}

}  // namespace korvane::cli
