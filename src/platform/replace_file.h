// Files for the korvane program: replacing a file safely. The file is reached only through the
// folder that holds it (kept open, see tree_walk.h), so a link or folder swapped during the run
// never steers the replace elsewhere. The new content goes to a temporary file beside the target
// (created exclusively, given the target's owner, mode, ACL, user and security attributes), is
// flushed to disk and renamed over the target in one step, so the target is always either the old
// content or the new one; just before the rename the name must still be the file that was read,
// unchanged. What would refuse the replace is found before anything is made (ReplaceObstacle).
// An interrupt or termination signal while a temporary exists removes it (and a backup link made
// for it) before the process ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "file_services.h"

namespace korvane::platform {

// What a file was when it was opened; a replace goes ahead only while the name still shows this.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Windows: with `inode`, the rest of a 128-bit file ID (ReFS); 0 on NTFS and elsewhere.
  std::uint64_t inodeHigh = 0;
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
  OutsideFolder      // a link met in a walk, to a file outside the folder walked: not opened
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

// What an input is opened for (tree_walk.h opens it): with Read the folder is not kept.
enum class InputUse { Replace, Read };
// Closes what OpenEntry opened (the file may already be closed and cleared).
void CloseInput(OpenedInput& input);
// How many names (hard links) the input's file has now; 1 where the system cannot tell.
std::uint64_t NamesOf(const OpenedInput& input);
// Takes the input's stamp again from the file held open, once another name of the same file has
// been replaced (which changed its link count and change time, not its content).
void Restamp(OpenedInput& input);

// When a replace is flushed to disk. Each: the temporary before its rename, and the folder after
// it. Batch: the temporary before its rename; the folder later, once for many renames
// (FlushFolder). None: nothing (a crash may leave the file empty or old). Windows flushes each
// file as it replaces it, whichever is asked.
enum class Flush { Each, Batch, None };

struct Replacement {
  File file;              // the temporary, open for writing
  File folder;            // the folder of target and temporary (owned by the OpenedInput)
  std::string target;     // the target's name in that folder
  std::string temporary;  // the temporary's name in that folder
  std::string shownName;  // the name as the user gave it, for the signal handler's line
  FileStamp stamp;        // the target as it was read
  FileStamp made;         // the temporary, which becomes the target
  bool dryRun = false;    // nothing made; Commit only checks
  Flush flush = Flush::Each;
  // The temporary's set-id bits, given again once it is written: a write by a process that may
  // not keep them (any user but root) clears them.
  unsigned setIdBits = 0;
  // A name made here that could not be removed after a failure (the system refused each try),
  // for the caller to report; empty when everything made was removed.
  std::string leftover;
  // The security attribute that could not be kept, with LabelError.
  std::string label;
  // The backup's name already holds the original (the file itself, or a copy of its bytes,
  // left by an interrupted run): kept as it is, nothing made.
  bool backupKept = false;
};

// The error number CommitReplacement gives when the name no longer shows the file as read.
inline constexpr int ChangedError = 102;
// The error number BeginReplacement (or CommitReplacement, for a backup copied) gives when a
// security attribute of the file (security.*, trusted.*, system.*) cannot be kept on the new
// file, or in a dry run would not be: the replacement's `label` names it. The file is left as it
// is: a file that lost its label may be open to more than before.
inline constexpr int LabelError = 103;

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

// Starts replacing the input (a file opened by OpenEntry). With dryRun nothing is made: the
// folder is checked writable and the security attributes settable as far as the process's
// privileges tell. 0 on success, LabelError, else the system's error number.
int BeginReplacement(const OpenedInput& input, std::string_view shownName, bool dryRun,
                     Replacement& replacement);
// All bytes or an error number (ShortWriteError on a full disk, as WriteAll gives).
int WriteReplacement(const Replacement& replacement, std::span<const unsigned char> bytes);
// Flushes the temporary to disk (unless Flush::None, or closed by CloseReplacement) and renames
// it over the target, after checking
// that the target's name is still the file that was read, unchanged (else ChangedError). With a
// non-empty backupName (a name in the same folder) the target first gets that second name, or a
// copy with its owner, group and mode where the file system has no hard links (never replacing a
// file there: EEXIST, and nothing changes), marked as its backup (MarkOf); with backupKept the name
// is left as it is. On failure the target is untouched and the temporary and
// backup removed. Signals stay blocked from the rename until ReleaseSignals, so the caller can
// record the outcome first. 0 on success, else the error.
int CommitReplacement(Replacement& replacement, std::string_view backupName);
// Makes the renames done in a folder (held open) durable: 0 or the error.
int FlushFolder(File folder);
// A batch of replacements flushed at once (Linux): each temporary written and closed
// (CloseReplacement), then one flush of the whole file system (FlushFileSystem), and only then
// each renamed (CommitReplacement, which flushes nothing more of a closed temporary). Elsewhere
// false, and each replacement flushes itself.
bool FileSystemFlushSupported();
// Gives the temporary its set-id bits again and closes it, unflushed: 0 or the error.
int CloseReplacement(Replacement& replacement);
// Flushes to disk every file written on the file system that holds the folder (syncfs): 0, or
// an error when a write to that file system failed on its way to the disk since the folder was
// opened (whose file it was, the system does not tell).
int FlushFileSystem(File folder);
// Closes and removes the temporary (its name cleared: nothing more to abandon); the target is
// untouched.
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

// The mark a backup made here carries (a user.* attribute where the file system keeps them):
// the names in its folder of the file it keeps and of the backup itself. A hard-link backup
// shares the original's file, so the original carries the mark too until it is replaced; the
// backup's name tells the two apart.
struct BackupMark {
  std::string original;
  std::string backup;
};
std::optional<BackupMark> MarkOf(const OpenedInput& input);
// A regular file beside the input (a name in its folder, never followed through a link), open
// for reading; File{} where there is none.
File OpenBeside(const OpenedInput& input, std::string_view name);
// Whether the name beside the input (never followed) is the input's own file.
bool SameFileBeside(const OpenedInput& input, std::string_view name);
// Whether a copy is owned by the original's owner or by the process, as a copy made here is (on
// Windows, where owners are not compared, always).
bool OwnedAlike(File original, File copy);

// What the replace would meet that refuses it, found before anything is made, so that a dry run
// meets it as the real run does and no step is taken that the refusal would leave behind.
enum class Obstacle {
  None,
  StickyFolder,       // another user's file in a sticky folder that is not the user's either
  Immutable,          // the file may not be changed or renamed over (chattr +i)
  AppendOnly,         // the file may only grow (chattr +a)
  FolderImmutable,    // nothing may be made in the folder
  FolderAppendOnly,   // no name in the folder may be replaced
  BackupNameTooLong,  // the backup's name does not fit in a folder entry
  ReadOnly,           // Windows: the read-only attribute, which refuses the rename over it
  InUse,              // Windows: open in another program that does not share its deletion
};
Obstacle ReplaceObstacle(const OpenedInput& input, std::string_view backupName);

// Installs the handlers for Ctrl-C and termination that remove the temporary in progress, then
// end the process as the signal would, after a line naming the file on standard error.
void InstallReplacementCleanup();

// The system's words for an error number from these calls or from file_services.h.
std::string ErrorText(int error);

}  // namespace korvane::platform
