// Where two readings of the same bytes differ: the first word each page makes of them that the
// other does not, decoded through the library's converter.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace korvane::cli {

struct DifferingWords {
  std::string first;   // the word as the first page reads it, UTF-8
  std::string second;  // as the second page reads it
};

// The first words where the pages' readings of bytes differ, or none when they read alike.
std::optional<DifferingWords> FirstDifference(std::span<const unsigned char> bytes, int first,
                                              int second);

}  // namespace korvane::cli
