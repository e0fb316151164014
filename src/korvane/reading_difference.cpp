#include "reading_difference.h"

#include "korvane/korvane.hpp"

namespace korvane::cli {
namespace {

// The bytes as a page reads them, U+FFFD for a byte it leaves undefined.
std::string Read(std::span<const unsigned char> bytes, int page) {
  korvane::Converter converter(page, korvane::Utf8, KORVANE_SUBSTITUTE);
  std::string text;
  static_cast<void>(converter.Append(bytes, text, KORVANE_FLUSH));
  return text;
}

}  // namespace

std::optional<DifferingWords> FirstDifference(std::span<const unsigned char> bytes, int first,
                                              int second) {
  const std::span<const unsigned char> word = korvane::FirstDifference(bytes, first, second);
  if (word.empty()) {
    return std::nullopt;
  }
  return DifferingWords{Read(word, first), Read(word, second)};
}

}  // namespace korvane::cli
