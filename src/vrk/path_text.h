// Path text for backups: splitting a path, the backup name, and the textual expansion that
// tells whether two names denote the same file under the old rules (ASCII case ignored, "."
// and ".." resolved, "\" and "/" both separators, "X:" a drive). Pure text; the caller supplies
// the current drive and directory.
#pragma once

#include "core_words.h"

#include <string>
#include <string_view>

namespace vrk {

struct PathParts {
  std::string_view directory;  // through the last separator or drive colon
  std::string_view name;       // up to the first dot of the rest
  std::string_view extension;  // from that dot on, dot included
};

PathParts SplitPath(std::string_view path);

// The path's directory text as typed, its name cut to 8 characters, and the extension cut to 4.
// A name or extension that is valid UTF-8 is cut by UTF-8 characters, any other by bytes, so an
// ASCII name is cut as ever and a UTF-8 one is never cut inside a character.
std::string MakeBackupName(std::string_view path, std::string_view extension);

bool EqualNoCase(std::string_view x, std::string_view y);

// The drive the path names ("X:" at its start, upper-cased), or the current drive.
char DriveOfPath(std::string_view path, char currentDrive);

// The absolute, upper-cased form "X:\DIR\NAME.EXT". driveDirectory is the current directory of
// the path's drive below its root, without a leading separator; empty at the root.
std::string ExpandPath(std::string_view path, char currentDrive, std::string_view driveDirectory);

// Whether two expanded paths denote the same file; a lone trailing dot names the same file as
// no dot at all.
bool SameExpandedFile(std::string_view expandedA, std::string_view expandedB);

}  // namespace vrk
