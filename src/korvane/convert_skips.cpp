/*
 * Decides, once a name has been opened, whether it is passed over and with what words. Skip tries
 * its rules in a fixed order and the first match wins, so a backup that was also done before is
 * reported as a backup. An empty optional means that no rule matched.
 */
#include "convert_skips.h"

#include <string>

#include "beside_files.h"

namespace korvane::cli {

std::string_view NotRegularReason(korvane::platform::InputKind kind) {
  using korvane::platform::InputKind;
  switch (kind) {
    case InputKind::Other:
      return "not a regular file";
    case InputKind::LinkOwnerDiffers:
      return "link owned by another user than its target";
    case InputKind::OutsideFolder:
      return "link to a file outside the folder";
    case InputKind::Missing:
    case InputKind::Directory:
    case InputKind::Regular:
      break;
  }
  return "";
}

std::optional<SkippedName> SkipRules::Skip(const korvane::platform::TreeEntry& entry,
                                           const korvane::platform::OpenedInput& input,
                                           const FileIdentity& identity) const {
  if (ownOutputs_.Holds(identity)) {
    return SkippedName{.path = entry.path, .reason = "the run's own output"};
  }
  // The opened input carries a name of its own beside the entry's path, and either one being a
  // temporary's is enough.
  if (korvane::platform::IsTemporaryName(BaseName(entry.path)) ||
      korvane::platform::IsTemporaryName(input.name)) {
    return SkippedName{.path = entry.path, .reason = "a temporary file left by an interrupted run"};
  }
  if (const std::optional<std::string> original =
          BackupOfName(entry, input, options_.backupSuffix)) {
    return SkippedName{.path = entry.path,
                       .outcome = Outcome::Done,
                       .reason = "a backup of " + records_.Shown(*original)};
  }
  // A file done but not replaced is skipped under a further name. With replaced set, the skip also
  // needs SameFileBeside to say no; if it says yes, the file is left to be converted.
  if (const FilesInHand::Done* same = files_.DoneAs(identity);
      same != nullptr &&
      (!same->replaced || !korvane::platform::SameFileBeside(input, BaseName(input.name)))) {
    return SkippedName{.path = entry.path,
                       .outcome = Outcome::Done,
                       .reason = "same file as " + records_.Shown(same->name) + ", already done",
                       .doneBefore = true};
  }
  return std::nullopt;
}

}  // namespace korvane::cli
