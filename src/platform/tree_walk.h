// Names reached through folders held open. A walk holds a descriptor for each folder it is in and
// opens each entry relative to it, never through a link; a name the user gives is reached the
// same way, one part at a time from the current folder (or from the root), and the folder that
// holds it is then held. Whoever renames a folder or plants a link once a folder is held steers
// nothing: every open, check, temporary, backup and rename works on the held folder.
//
// Links: a walk never follows a link to a folder. A link to a file, met in a walk, is resolved
// once when it is met and leads to the file only when the folder holding that file is inside the
// folder walked (decided by the folders' identities, never by comparing paths); its owner must
// also own the file (checked on the file opened). A name the user gives may pass through links:
// each one is followed only where its owner owns what it reaches (a folder in the middle of the
// name, or the file at its end), the rule Apache calls SymLinksIfOwnerMatch.
//
// Walks are depth first in byte order of the names, so runs print in a stable order. On Windows
// the same interface works on paths (the folders are not held): a link at the end of a name, or
// met in a walk, is followed only where its owner owns what it reaches, and links in the middle
// of a name are the system's to follow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "replace_file.h"

namespace korvane::platform {

// A folder of a walk or of a named file, held (by its descriptor) for as long as an entry in it
// is: the entries share it, the last one closes it.
struct HeldFolder;
using FolderRef = std::shared_ptr<const HeldFolder>;

enum class EntryKind {
  File,    // a regular file, or a link to one
  Folder,  // a folder (or a link to one) named by the user: -r walks it
  Other,   // a device, FIFO or socket: not something to read or replace
  Error    // could not be listed or looked at; `error` says why
};

struct TreeEntry {
  std::string path;  // as shown: the name as given, then the names below it
  EntryKind kind = EntryKind::File;
  std::string error;
  FolderRef folder;  // the folder that lists the name
  std::string name;  // the name there
  FolderRef target;  // a link's: the folder holding the file it leads to, and the file's name
  std::string targetName;
  std::string targetDirectory;  // for the lines: that folder as a path, ending in a separator
  bool link = false;
  std::int64_t linkOwner = -1;
  // Decided when the link was resolved (outside the folder walked, or a folder another user's
  // link leads to): the file is then not opened.
  std::optional<InputKind> refused;
};

// Resolves names given by the user. Names in one folder given one after another share that
// folder's resolution: a folder swapped between them steers none of them.
class NamedPaths {
 public:
  TreeEntry Find(std::string_view name);

 private:
  std::string lastFolder_;
  FolderRef held_;
};

// Calls visit for each entry below a Folder entry that NamedPaths gave, depth first in byte order
// of the names; folders themselves are not visited, links to folders neither.
void WalkTree(const TreeEntry& root, const std::function<void(const TreeEntry&)>& visit);

// Like WalkTree, and each folder below the root is visited too (kind Folder, target holding it),
// after the names in it: renaming names as they come never moves a folder before its names.
void WalkTreeAndFolders(const TreeEntry& root, const std::function<void(const TreeEntry&)>& visit);

// Renames the entry's own name (never what a link leads to), in the folder that lists it, to
// `name` there, never replacing anything: 0, EEXIST when the name is taken, or the error for
// ErrorText (not supported on Windows, whose names are Unicode already).
int RenameEntry(const TreeEntry& entry, std::string_view name);

// Opens a File entry for reading (never waiting, never becoming the controlling terminal),
// through its held folder and without following a link, and checks that what opened is a regular
// file (and for a link, that the link's owner owns it). With InputUse::Read the folder is not
// kept (the input can then only be read, not replaced).
OpenedInput OpenEntry(const TreeEntry& entry, InputUse use = InputUse::Replace);

// Does a file, a link or anything else exist at the name in the folder that lists the entry
// (without following a link)?
bool NameExistsBesideEntry(const TreeEntry& entry, std::string_view name);

}  // namespace korvane::platform
