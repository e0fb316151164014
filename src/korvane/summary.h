// The record a run ends with, and its two printers: the JSON Lines object that closes a --json
// run, and the line on standard error that closes a plain one (with --stats, or when standard
// error is a terminal), "7 files: 3 converted, 1 already utf-8, 1 ascii, 2 too short; 0 errors".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "outcome.h"
#include "records.h"

namespace korvane::cli {

struct Summary {
  std::uint64_t records = 0;
  std::array<std::uint64_t, kOutcomes.size()> outcomes{};
  // What each record was ("converted", "ascii", "too short", "cp775"...) and how many, in the
  // order of the summary line.
  std::vector<std::pair<std::string, std::uint64_t>> kinds;
  int status = kStatusDone;
};

// Counts the kinds of the records, as they come.
class KindTally {
 public:
  void Note(std::string_view kind);
  // The kinds in the summary's order: what was done first, what was left last, the rest (code
  // pages, in detect) between, in the order met.
  std::vector<std::pair<std::string, std::uint64_t>> Ordered() const;

 private:
  std::vector<std::pair<std::string, std::uint64_t>> kinds_;
};

// What a file counts as in the summary line: "converted", "already utf-8", "ascii", a verdict
// that left it ("unclear", "too short", "binary"), or "not converted".
std::string SummaryKind(const ConvertFacts& facts);
// A verdict's name as detect's summary line counts it: "too short" for "too-short", "too few
// letters" for "too-few-letters".
std::string SummaryKind(std::string_view verdict);

// {"type":"summary","records":N,"done":N,"left":N,"errors":N,"status":S} and a newline.
std::string SummaryJson(const Summary& summary);
// The text line, with its newline.
std::string SummaryText(const Summary& summary);

}  // namespace korvane::cli
