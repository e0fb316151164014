// What became of one file in a run of korvane, as one value, so the run's exit status is made
// from the outcomes in one place.
#pragma once

namespace korvane::cli {

enum class FileOutcome {
  Converted,    // replaced by its conversion (or would be, in a dry run)
  NothingToDo,  // already in the target charset, ASCII, or a second name of a file done
  Skipped,      // met in a walk and not for converting: binary, not a file, a backup, a leftover
  Left,         // not converted: unclear, no mapping, backup in the way, changed, link refused
  Failed        // a system error: not found, cannot be read, written or replaced
};

// Whether the outcome makes the run end with a status other than 0.
constexpr bool LeavesWork(FileOutcome outcome) {
  return outcome == FileOutcome::Left || outcome == FileOutcome::Failed;
}

}  // namespace korvane::cli
