/*
 * Fills in convert's rename records, system error texts and file facts from the arguments and the
 * run's options; the records are rendered by the shared Report. The methods are const and change
 * no member. Options and report are held by reference, so both must outlive this object.
 */
#include "convert_records.h"

#include "shown_name.h"
#include "verdict_words.h"

namespace korvane::cli {

Rendered ConvertRecords::Name(const korvane::platform::TreeEntry& entry, const std::string& newName,
                              const std::string& words, Outcome outcome) const {
  return report_.Render(RenamedName{.path = entry.path,
                                    .name = entry.name,
                                    .newName = newName,
                                    .folder = entry.kind == korvane::platform::EntryKind::Folder,
                                    .dryRun = options_.dryRun,
                                    .outcome = outcome,
                                    .message = words});
}

Rendered ConvertRecords::SystemError(std::string_view path, const std::string& what,
                                     int error) const {
  return Error(path, what + ": " + korvane::platform::ErrorText(error));
}

ConvertFacts ConvertRecords::Facts(ConvertAction action, const InputVerdict& verdict) const {
  ConvertFacts facts;
  facts.action = action;
  // The verdict is named only when fromVerdict is set in the options; otherwise the field is an
  // empty string.
  facts.verdict = options_.fromVerdict ? VerdictName(verdict) : "";
  facts.dryRun = options_.dryRun;
  return facts;
}

std::string ConvertRecords::Shown(const std::string& name) const {
  return options_.nullEnded ? name : ShownName(name);
}

}  // namespace korvane::cli
