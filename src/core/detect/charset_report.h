// The detection report as text: the ranked charset lines with their marks and legend, or the
// no-letters message. Lines carry no terminator; the console adds it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "detect/byte_histogram.h"
#include "detect/letter_ownership.h"

namespace korvane::core {

inline constexpr std::size_t ReportLineCapacity = 80;
inline constexpr std::size_t ReportLineLimit = 8;  // header, five charsets, two legend lines

struct ReportLine {
  std::array<char, ReportLineCapacity> text{};
  std::size_t size = 0;
  std::string_view View() const { return {text.data(), size}; }
};

struct ReportText {
  std::array<ReportLine, ReportLineLimit> lines{};
  std::size_t count = 0;
};

ReportText ReportCharsets(const ByteHistogram& histogram, const LetterOwnership& ownership,
                          bool wholeFile);

}  // namespace korvane::core
