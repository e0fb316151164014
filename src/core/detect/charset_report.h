// The detection report as text: the ranked charset lines with their marks and legend, or the
// no-letters message. Lines carry no terminator; the console adds it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "charset/charset_registry.h"
#include "detect/byte_histogram.h"
#include "detect/letter_ownership.h"

namespace korvane::core {

inline constexpr std::size_t ReportLineCapacity = 80;
inline constexpr std::size_t ReportLineLimit = 8;  // header, five charsets, two legend lines

struct ReportLine {
  std::array<char, ReportLineCapacity> text{};
  std::size_t size = 0;
  // A charset line's charset, whose letter codes (raw bytes) fill its last LetterCount columns;
  // ASCII for every other line, which is ASCII text throughout.
  CharsetId seenCharset = AsciiCharset;
  std::string_view View() const { return {text.data(), size}; }
};

// A report line as UTF-8 text, each letter code shown as the letter it stands for in its
// charset, for a console that takes Unicode text.
struct Utf8ReportLine {
  std::array<char, ReportLineCapacity + LetterCount*(LetterTextSize - 1)> text{};
  std::size_t size = 0;
  std::string_view View() const { return {text.data(), size}; }
};
Utf8ReportLine InUtf8(const ReportLine& line);

struct ReportText {
  std::array<ReportLine, ReportLineLimit> lines{};
  std::size_t count = 0;
};

ReportText ReportCharsets(const ByteHistogram& histogram, const LetterOwnership& ownership,
                          bool wholeFile);

}  // namespace korvane::core
