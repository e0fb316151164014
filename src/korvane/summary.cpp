/*
 * Counts records by kind and gives the finished summary its two forms, JSON and text. SummaryKind
 * chooses the words a record is counted under, KindTally counts them, and Ordered sorts the counts
 * for the text line. The words are matched exactly by Rank, so a kind reworded in SummaryKind must
 * be reworded in the two lists as well, or it sorts among the code pages.
 */
#include "summary.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>

#include "charset_names.h"
#include "json_output.h"

namespace korvane::cli {
namespace {

constexpr std::array<std::string_view, 5> kDoneFirst = {"converted", "renamed", "already utf-8",
                                                        "ascii", "unchanged"};
constexpr std::array<std::string_view, 7> kLeftLast = {
    "unclear", "too short", "too few letters", "binary", "not converted", "names left", "skipped"};

// Known kinds take the places 0 to 4 and 6 to 12; whatever is in neither list gets 5 between them.
// So "ascii" is 3, "cp775" is 5 and "unclear" is 6.
std::size_t Rank(std::string_view kind) {
  if (const auto* found = std::find(kDoneFirst.begin(), kDoneFirst.end(), kind);
      found != kDoneFirst.end()) {
    return static_cast<std::size_t>(found - kDoneFirst.begin());
  }
  if (const auto* found = std::find(kLeftLast.begin(), kLeftLast.end(), kind);
      found != kLeftLast.end()) {
    return kDoneFirst.size() + 1 + static_cast<std::size_t>(found - kLeftLast.begin());
  }
  return kDoneFirst.size();
}

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

}  // namespace

void KindTally::Note(std::string_view kind) {
  const auto found = std::find_if(kinds_.begin(), kinds_.end(),
                                  [kind](const auto& seen) { return seen.first == kind; });
  if (found != kinds_.end()) {
    ++found->second;
  } else {
    kinds_.emplace_back(kind, 1);
  }
}

std::vector<std::pair<std::string, std::uint64_t>> KindTally::Ordered() const {
  std::vector<std::pair<std::string, std::uint64_t>> kinds = kinds_;
  // The sort must be stable: kinds that share rank 5 keep the order in which they were first met.
  std::stable_sort(kinds.begin(), kinds.end(), [](const auto& left, const auto& right) {
    return Rank(left.first) < Rank(right.first);
  });
  return kinds;
}

std::string SummaryKind(std::string_view verdict) {
  if (verdict == "too-few-letters") {
    return "too few letters";
  }
  return verdict == "too-short" ? "too short" : std::string(verdict);
}

std::string SummaryKind(const ConvertFacts& facts) {
  switch (facts.action) {
    case ConvertAction::Converted:
      return "converted";
    case ConvertAction::Unchanged:
      if (facts.verdict == "utf-8") {
        return "already utf-8";
      }
      return facts.verdict == "ascii" ? "ascii" : "unchanged";
    case ConvertAction::Left:
      break;
  }
  // An empty verdict means that the charset was named, not decided. A verdict that is itself a
  // charset name says what the file is, not why it was left, so both count as "not converted".
  if (facts.verdict.empty() || FindCharsetName(facts.verdict, false)) {
    return "not converted";
  }
  return SummaryKind(facts.verdict);
}

std::string SummaryJson(const Summary& summary) {
  // The ordered object keeps its keys in the order they are added here.
  nlohmann::ordered_json object;
  object["type"] = "summary";
  object["records"] = summary.records;
  for (const OutcomeRow& row : kOutcomes) {
    object[std::string(row.name)] = summary.outcomes[static_cast<std::size_t>(row.outcome)];
  }
  object["status"] = summary.status;
  return JsonLine(object) + '\n';
}

std::string SummaryText(const Summary& summary) {
  std::string text = Counted(summary.records, "file", "files");
  // The colon comes before the first kind only, commas before the rest. With no kinds neither
  // appears: "0 files; 0 errors".
  const char* separator = ": ";
  for (const auto& [kind, count] : summary.kinds) {
    text += separator;
    text += std::to_string(count) + ' ' + kind;
    separator = ", ";
  }
  text += "; ";
  const std::uint64_t errors = summary.outcomes[static_cast<std::size_t>(Outcome::Failed)];
  text += Counted(errors, "error", "errors");
  text += '\n';
  return text;
}

}  // namespace korvane::cli
