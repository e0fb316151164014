// The paths a command is given, as detect and convert walk them: a folder (with -r) entry by
// entry beneath it, through the descriptor walker (tree_walk.h: each folder held open, each entry
// opened relative to it, never through a link), anything else as the entry it names.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tree_walk.h"

namespace korvane::cli {

struct PathVisits {
  // Asked before each path and each entry met; true: no more are visited.
  std::function<bool()> stopping;
  // A file or anything but a folder, named (met false) or met in a walk.
  std::function<void(const korvane::platform::TreeEntry& entry, bool met)> entry;
  // A name that cannot be looked at, or a folder named without -r.
  std::function<void(const std::string& path, const std::string& why)> error;
  // "-": standard input.
  std::function<void()> standardInput;
  // Before a folder is walked: what earlier paths left in flight settles first, so a folder met
  // again (a tree and a folder in it) is seen as they left it, never half converted.
  std::function<void()> beforeWalk = [] {};
};

void WalkPaths(const std::vector<std::string>& paths, bool recursive,
               korvane::platform::NamedPaths& named, const PathVisits& visits);

}  // namespace korvane::cli
