// What a file's conversion leaves when it does not end in the rename. A fault no step expects
// (std::bad_alloc, a std::system_error, a length past a limit) ends as the file's error record:
// the temporary is abandoned where the fault unwinds past it (FileConversion::Replace), so the
// file keeps its bytes; so is a pending rename a batch does not make; and whatever the system
// would not let go is said.
#include <exception>
#include <utility>

#include "convert_file.h"
#include "shown_name.h"

namespace korvane::cli {

void FileConversion::Convert(Worker& worker, const std::string& path,
                             korvane::platform::OpenedInput& input, std::uint64_t namesSplitOff,
                             FileOutcome& outcome) const {
  try {
    Begin(worker, path, input, namesSplitOff, outcome);
  } catch (const std::exception& fault) {
    // (Past the rename, the file is converted, only its line was not made.)
    outcome.records.push_back(records_.Error(
        path, FaultWords(fault) + (outcome.renamed ? " once converted" : ", not converted")));
  }
}

void FileConversion::Abandon(FileOutcome& outcome, const std::exception& fault) const {
  if (outcome.pending) {
    Abandon(outcome, records_.Error(outcome.pending->path, FaultWords(fault) + ", not converted"));
  }
}

void FileConversion::Abandon(FileOutcome& outcome, Rendered error) const {
  PendingRename& pending = *outcome.pending;
  if (!pending.replacement.temporary.empty()) {
    korvane::platform::AbandonReplacement(pending.replacement);
  }
  outcome.records.push_back(std::move(error));
  Leftover(outcome.records, pending.path, pending.input, pending.replacement);
  korvane::platform::CloseInput(pending.input);
  if (outcome.signalsHeld) {
    korvane::platform::ReleaseSignals();
    outcome.signalsHeld = false;
  }
  outcome.pending.reset();
}

// A temporary or backup that the system would not let go after a failure: said, never hidden.
void FileConversion::Leftover(std::vector<Rendered>& records, const std::string& path,
                              const korvane::platform::OpenedInput& input,
                              const korvane::platform::Replacement& replacement) const {
  if (!replacement.leftover.empty()) {
    records.push_back(records_.Error(
        path, "could not remove " + ShownName(input.directory + replacement.leftover)));
  }
}

}  // namespace korvane::cli
