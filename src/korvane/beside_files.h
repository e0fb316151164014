// The files beside an input: their names as the lines show them, and which of them the input is
// a backup of, or is the input's own backup (by name, by the mark korvane gives its backups, or
// by content).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert_plan.h"
#include "replace_file.h"
#include "tree_walk.h"
#include "worker.h"

namespace korvane::cli {

// The name's last part: what a folder entry is called.
std::string_view BaseName(std::string_view path);

// The name of a file beside the input, as the lines show names ("" for its folder).
std::string ShownBeside(const korvane::platform::OpenedInput& input, std::string_view name);

// The file the entry is a backup of, as shown, by its name: NAME+SUFFIX of -b with NAME in the
// same folder, or the mark korvane gave it as it made it (whatever -b says now).
std::optional<std::string> BackupOfName(const korvane::platform::TreeEntry& entry,
                                        const korvane::platform::OpenedInput& input,
                                        const std::string& suffix);

// The file the input is a backup of by its content, as shown: a name beside it that the input's
// own name begins with, followed by a mark (. ~ - _ and the like, as in .orig or ~), whose bytes
// are the input's own (or the same file), the input's conversion by the plan, or the input
// converted to UTF-8.
std::optional<std::string> BackupByContent(Worker& worker,
                                           const korvane::platform::OpenedInput& input,
                                           const ConvertPlan& plan, bool substitute);

// Whether the backup's name beside the input holds the original: the file itself (a link an
// interrupted run made) or a copy of its bytes, owned by the original's owner or the user.
bool HoldsTheOriginal(Worker& worker, const korvane::platform::OpenedInput& input,
                      std::string_view backup);

// 1 when one of the file's other names is its own backup, left by an interrupted run (the
// backup kept, or the one its mark names): converting leaves the backup on the old file, as it
// should, and splits nothing else.
std::uint64_t OwnBackupLink(const korvane::platform::OpenedInput& input, std::string_view kept);

}  // namespace korvane::cli
