/*
 * Turns an entry's kind, then any refusal decided when its link was resolved, into an input that
 * holds no file; an empty result leaves the opening to the caller.
 */
#include "unopened_entry.h"

namespace korvane::platform {

std::optional<OpenedInput> UnopenedEntry(const TreeEntry& entry, int lookError) {
  OpenedInput input;
  switch (entry.kind) {
    case EntryKind::Folder:
      input.kind = InputKind::Directory;
      return input;
    case EntryKind::Other:
      input.kind = InputKind::Other;
      return input;
    case EntryKind::Error:
      input.error = lookError;
      return input;
    case EntryKind::File:
      break;
  }
  if (entry.refused) {
    input.kind = *entry.refused;
    return input;
  }
  return std::nullopt;
}

}  // namespace korvane::platform
