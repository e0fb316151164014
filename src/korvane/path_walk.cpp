/*
 * Turns the named paths, in order, into PathVisits calls; a failed lookup or a folder without -r
 * is reported, and the next path still follows.
 */
#include "path_walk.h"

namespace korvane::cli {
namespace {

using korvane::platform::EntryKind;
using korvane::platform::TreeEntry;

void Visit(const TreeEntry& entry, bool met, const PathVisits& visits) {
  if (entry.kind == EntryKind::Error) {
    visits.error(entry.path, entry.error);
  } else {
    visits.entry(entry, met);
  }
}

}  // namespace

void WalkPaths(const std::vector<std::string>& paths, bool recursive,
               korvane::platform::NamedPaths& named, const PathVisits& visits) {
  for (const std::string& path : paths) {
    if (visits.stopping()) {
      return;
    }
    if (path == "-") {
      visits.standardInput();
      continue;
    }
    const TreeEntry found = named.Find(path);
    // An Error kind passes here too, so a failed lookup reaches visits.error through Visit.
    if (found.kind != EntryKind::Folder) {
      Visit(found, false, visits);
    } else if (!recursive) {
      visits.error(path, "is a directory (-r walks it)");
    } else {
      visits.beforeWalk();
      korvane::platform::WalkTree(found, [&visits](const TreeEntry& met) {
        // The callback returns nothing, so a stop cannot end the walk from here: later entries are
        // passed over.
        if (!visits.stopping()) {
          Visit(met, true, visits);
        }
      });
    }
  }
}

}  // namespace korvane::cli
