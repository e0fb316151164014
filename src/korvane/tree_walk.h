// Walking a directory for -r: every name below it, depth first in byte order of the names, so
// runs print in a stable order. Symbolic links to directories are not followed; a link to a file
// is visited like the file.
#pragma once

#include <functional>
#include <string>

namespace korvane::cli {

enum class WalkKind {
  File,   // a regular file, or a link to one
  Other,  // a device, FIFO or socket: not something to read or replace
  Error   // could not be listed or looked at; `error` says why
};

struct WalkEntry {
  std::string path;
  WalkKind kind = WalkKind::File;
  std::string error;
};

void WalkTree(const std::string& root, const std::function<void(const WalkEntry&)>& visit);

}  // namespace korvane::cli
