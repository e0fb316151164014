// Files for the korvane program: opening an input with the system's error, and replacing a file
// safely. A named symbolic link is resolved once, before opening; the file is then reached only
// through the folder that holds it (kept open), so a link or folder swapped during the run never
// steers the replace elsewhere. The new content goes to a temporary file beside the target
// (created exclusively, given the target's owner, mode, ACL and user attributes), is flushed to
// disk and renamed over the target in one step, so the target is always either the old content
// or the new one; just before the rename the name must still be the file that was read, unchanged.
// An interrupt or termination signal while a temporary exists removes it (and a backup link made
// for it) before the process ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "file_services.h"

namespace korvane::platform {

// What a file was when it was opened; a replace goes ahead only while the name still shows this.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;   // nanoseconds (the inode's change time)
  bool operator==(const FileStamp&) const = default;
};

enum class InputKind {
  Missing,           // could not be looked at or opened: `error` says why
  Directory,         // not opened
  Regular,           // open in `file`
  Other,             // a device, FIFO or socket: never opened
  LinkOwnerDiffers,  // a symbolic link whose owner does not own what it points to: not opened
  OutsideFolder      // a symbolic link to a file outside the folder `within`: not opened
};

struct OpenedInput {
  InputKind kind = InputKind::Missing;
  int error = 0;  // the system's error number, for Missing
  File file;
  FileStamp stamp;
  File folder;            // POSIX: the folder holding the file, open; Windows: unused
  std::string name;       // POSIX: the file's name in that folder; Windows: its path
  std::string directory;  // the folder's path as given or resolved, ending in a separator or empty
};

// Opens a file for reading (never waiting, never becoming the controlling terminal). A symbolic
// link is resolved once and followed only when its owner also owns the file it reaches; with a
// non-empty `within` (a folder's resolved path) it is followed only to a file below that folder.
// With InputUse::Read the folder is not kept (the input can then only be read, not replaced).
enum class InputUse { Replace, Read };
OpenedInput OpenInput(std::string_view name, std::string_view within = {},
                      InputUse use = InputUse::Replace);
// Closes what OpenInput opened (the file may already be closed and cleared).
void CloseInput(OpenedInput& input);
// The resolved path of a folder, for OpenInput's `within`; empty when it cannot be resolved.
std::string ResolvedFolder(std::string_view name);

struct Replacement {
  File file;              // the temporary, open for writing
  File folder;            // the folder of target and temporary (owned by the OpenedInput)
  std::string target;     // the target's name in that folder
  std::string temporary;  // the temporary's name in that folder
  std::string shownName;  // the name as the user gave it, for the signal handler's line
  FileStamp stamp;        // the target as it was read
  FileStamp made;         // the temporary, which becomes the target
  // The temporary's set-id bits, given again once it is written: a write by a process that may
  // not keep them (any user but root) clears them.
  unsigned setIdBits = 0;
  bool dryRun = false;    // nothing made; Commit only checks
  // A name made here that could not be removed after a failure (the system refused each try),
  // for the caller to report; empty when everything made was removed.
  std::string leftover;
};

// The error number CommitReplacement gives when the name no longer shows the file as read.
inline constexpr int ChangedError = 102;

// The temporary's name beside `name`: a dot, the name (cut so that the whole fits in a folder
// entry), ".korvane-" and a random part of kTemporaryRandom letters and digits.
inline constexpr std::string_view kTemporaryMark = ".korvane-";
inline constexpr std::size_t kTemporaryRandom = 6;
// Whether a folder entry's name has the form of a temporary made here.
bool IsTemporaryName(std::string_view name);
// The temporary's name for a file named `base`, with `random` (kTemporaryRandom characters).
std::string TemporaryName(std::string_view base, std::string_view random);
// kTemporaryRandom letters and digits drawn from the seed (a clock, the process and an attempt).
std::string TemporaryRandomPart(std::uint64_t seed);

// Starts replacing the input (a file opened by OpenInput). With dryRun nothing is made: the
// folder is checked writable and the temporary's name possible. 0 on success, else the system's
// error number.
int BeginReplacement(const OpenedInput& input, std::string_view shownName, bool dryRun,
                     Replacement& replacement);
// All bytes or an error number (ShortWriteError on a full disk).
int WriteReplacement(const Replacement& replacement, std::span<const unsigned char> bytes);
// Flushes the temporary to disk and renames it over the target, after checking that the
// target's name is still the file that was read, unchanged (else ChangedError). With a non-empty
// backupName (a name in the same folder) the target first gets that second name, or a copy with
// its owner, group and mode where the file system has no hard links (never replacing a file
// there: EEXIST, and nothing changes). On failure the target is untouched and the temporary and
// backup removed. Signals stay blocked from the rename until ReleaseSignals, so the caller can
// record the outcome first. 0 on success, else the error.
int CommitReplacement(Replacement& replacement, std::string_view backupName);
// Closes and removes the temporary; the target is untouched.
void AbandonReplacement(Replacement& replacement);
// Lets the signals that CommitReplacement held arrive; a pending one ends the process now, with
// a line saying that the file it names was converted.
void ReleaseSignals();

// Does a file, a link or anything else exist at the name in the input's folder (without
// following a link)?
bool NameExistsBeside(const OpenedInput& input, std::string_view name);
// Whether the input is the user's to rewrite: their own file, or one they may write. A folder
// anyone may write lets anyone rename over another user's read-only file; that does not make the
// file theirs to replace.
bool MayRewrite(const OpenedInput& input);
// Does a file, a link or anything else exist at the name (without following a link)?
bool NameExists(std::string_view name);

// Installs the handlers for Ctrl-C and termination that remove the temporary in progress, then
// end the process as the signal would, after a line naming the file on standard error.
void InstallReplacementCleanup();

// The system's words for an error number from these calls or from file_services.h.
std::string ErrorText(int error);

}  // namespace korvane::platform
