// What convert skips on the main thread, in the order of the run, before a file is read: a name
// that is no regular file, the run's own output, a temporary an interrupted run left, a backup
// (by its name or the mark korvane gives its backups), and a file done before in this run under
// another name.
#pragma once

#include <optional>
#include <string_view>

#include "convert_records.h"
#include "file_identity.h"
#include "options.h"
#include "records.h"
#include "replace_file.h"
#include "tree_walk.h"

namespace korvane::cli {

// Why a name opened is skipped when it is no regular file ("" for one that is, and for a name
// missing or a folder, which are not skipped but failed or passed over).
std::string_view NotRegularReason(korvane::platform::InputKind kind);

class SkipRules {
 public:
  SkipRules(const Options& options, const ConvertRecords& records, const FilesInHand& files)
      : options_(options), records_(records), files_(files) {}

  // Why a regular file is skipped; nothing for one to convert.
  std::optional<SkippedName> Skip(const korvane::platform::TreeEntry& entry,
                                  const korvane::platform::OpenedInput& input,
                                  const FileIdentity& identity) const;

 private:
  const Options& options_;
  const ConvertRecords& records_;
  const FilesInHand& files_;
  OwnOutputs ownOutputs_;
};

}  // namespace korvane::cli
