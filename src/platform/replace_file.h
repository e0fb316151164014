// Files for the korvane program: opening an input with the system's error, and replacing a file
// safely. The new content goes to a temporary file beside the target (created exclusively, with
// the target's permissions and, for root, its owner), is flushed to disk and renamed over the
// target in one step, so the target is always either the old content or the new one. An
// interrupt or termination signal while a temporary exists removes it before the process ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "file_services.h"

namespace korvane::platform {

struct OpenedInput {
  File file;
  int error = 0;  // the system's error number; file is unusable when not 0
  bool isDirectory = false;
  bool isRegular = false;
  std::uint64_t size = 0;
};

// Opens a file for reading, following symbolic links; a directory is reported, not opened.
OpenedInput OpenInput(std::string_view name);

struct Replacement {
  File file;              // the temporary, open for writing
  std::string target;     // the file replaced: a symbolic link's final target
  std::string temporary;  // the temporary's name, beside the target
};

// Starts replacing the file `name` (a symbolic link is followed: the link stays, its target is
// replaced). 0 on success, else the system's error number.
int BeginReplacement(std::string_view name, Replacement& replacement);
// All bytes or an error number (ShortWriteError on a full disk).
int WriteReplacement(const Replacement& replacement, std::span<const unsigned char> bytes);
// Flushes the temporary to disk and renames it over the target. With a non-empty backupName the
// target first gets that second name (never replacing a file there: EEXIST, and nothing changes).
// On failure the target is untouched and the temporary removed. 0 on success, else the error.
int CommitReplacement(Replacement& replacement, std::string_view backupName);
// Closes and removes the temporary; the target is untouched.
void AbandonReplacement(Replacement& replacement);

// Does a file, a link or anything else exist at the name (without following a link)?
bool NameExists(std::string_view name);

// Installs the handlers for Ctrl-C and termination that remove the temporary in progress, then
// end the process as the signal would, after a line naming the file on standard error.
void InstallReplacementCleanup();

// The system's words for an error number from these calls or from file_services.h.
std::string ErrorText(int error);

}  // namespace korvane::platform
