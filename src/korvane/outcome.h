// What became of each file of a run, and the exit status the run ends with, as a script reads
// it: 0 when every file was done (converted, decided, or needing nothing), 1 when some were left
// as they were (refused, undecided, skipped by a rule) and nothing failed, 2 after an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane::cli {

enum class Outcome { Done, Left, Failed };

inline constexpr int kStatusDone = 0;
inline constexpr int kStatusLeft = 1;
inline constexpr int kStatusError = 2;

// The status and the summary's name of each outcome, in the enum's order.
struct OutcomeRow {
  Outcome outcome;
  int status;
  std::string_view name;
};
inline constexpr std::array<OutcomeRow, 3> kOutcomes = {{
    {Outcome::Done, kStatusDone, "done"},
    {Outcome::Left, kStatusLeft, "left"},
    {Outcome::Failed, kStatusError, "errors"},
}};

constexpr const OutcomeRow& RowOf(Outcome outcome) {
  return kOutcomes[static_cast<std::size_t>(outcome)];
}

// Counts the outcomes of a run; the status is that of the worst one seen.
class StatusTally {
 public:
  void Note(Outcome outcome) {
    ++counts_[static_cast<std::size_t>(outcome)];
    if (RowOf(outcome).status > status_) {
      status_ = RowOf(outcome).status;
    }
  }
  std::uint64_t Count(Outcome outcome) const { return counts_[static_cast<std::size_t>(outcome)]; }
  int Status() const { return status_; }

 private:
  std::array<std::uint64_t, kOutcomes.size()> counts_{};
  int status_ = kStatusDone;
};

}  // namespace korvane::cli
