// A fault no step of a file's conversion expects (std::bad_alloc, a std::system_error, a
// length past a limit) ends as the file's error record: the temporary is abandoned where the
// fault unwinds past it (FileConversion::Replace), so the file keeps its bytes.
#include <exception>

#include "convert_file.h"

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
  if (!outcome.pending) {
    return;
  }
  PendingRename& pending = *outcome.pending;
  if (!pending.replacement.temporary.empty()) {
    korvane::platform::AbandonReplacement(pending.replacement);
  }
  korvane::platform::CloseInput(pending.input);
  outcome.records.push_back(records_.Error(pending.path, FaultWords(fault) + ", not converted"));
  if (outcome.signalsHeld) {
    korvane::platform::ReleaseSignals();
    outcome.signalsHeld = false;
  }
  outcome.pending.reset();
}

}  // namespace korvane::cli
