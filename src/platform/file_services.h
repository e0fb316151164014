// What the program takes from the operating system: files and standard streams, rename without
// overwrite, the current drive and directory, the keyboard break, the process exit. One backend
// per host implements it; failures come back as values, and the caller decides what stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane::platform {

struct File {
  std::intptr_t native = -1;
};

enum class Access { ReadOnly, ReadWrite };

// The error number an I/O failure reports: the system's code, or ShortWriteError when a write
// could not place all its bytes (a full disk: no room, or a write that placed none). It is 101,
// the number `vrk` reports for a disk write as its runtime error; the code POSIX systems give
// that number (ENETUNREACH) is not one a write to a file or stream reports.
inline constexpr int ShortWriteError = 101;

struct ReadResult {
  std::size_t count = 0;  // 0 only at the end of the input
  int error = 0;
};

// Opens an existing file for reading; a directory never opens. Opening a FIFO waits for a writer.
std::optional<File> OpenFile(std::string_view name);
// Opens an existing regular file; anything else fails, and the open never waits.
std::optional<File> OpenRegularFile(std::string_view name, Access access);

// Creates a file that must not exist yet (a file or link already there makes it fail), open to
// its owner alone (read and write) while it is written; FinishNewFileLike then follows `like`.
std::optional<File> CreateNewFileLike(std::string_view name, File like);
// Gives a file made by CreateNewFileLike what `like` has: owner and group where the process may
// set them (left as created where it may not), the permission bits (set-user-ID and set-group-ID
// only when owner and group are both kept) and the access ACL. 0 on success, else the error
// number. On Windows the new file keeps ordinary attributes.
int FinishNewFileLike(File created, File like);

// Whether both are one and the same regular file.
bool IsSameRegularFile(File a, File b);

File StandardInput();
File StandardOutput();
File StandardError();

// One read of at most buffer.size() bytes.
ReadResult ReadBlock(File file, std::span<unsigned char> buffer);
// All bytes or an error number; 0 on success.
int WriteAll(File file, std::span<const unsigned char> bytes);

// Where a regular file stands: its current position and its size. Nothing for a pipe, terminal
// or device, which can only be read in order.
struct RegularExtent {
  std::uint64_t position = 0;
  std::uint64_t size = 0;
};
std::optional<RegularExtent> RegularFileExtent(File file);
// One read of at most buffer.size() bytes of a regular file from offset; 0 only at the end.
// Several threads may read one file at once; where the file position ends up is unspecified.
ReadResult ReadAt(File file, std::uint64_t offset, std::span<unsigned char> buffer);
// All bytes written from offset on, or an error number as WriteAll gives; the file position is
// unspecified afterwards.
int WriteAllAt(File file, std::uint64_t offset, std::span<const unsigned char> bytes);
// How many threads the processor runs at once, at least 1.
unsigned ProcessorCount();
// How many files the process may hold open at once, after raising its soft limit as far as the
// hard limit allows (as a run on many threads needs); where the host sets no such limit, a
// large number.
unsigned OpenFileBudget();
int SeekTo(File file, std::uint64_t offset);
// Releases the file; the standard streams stay open. 0 on success.
int CloseFile(File file);

// Never replaces a file: fails when `newName` exists and when `oldName` does not.
bool RenameFile(std::string_view oldName, std::string_view newName);

char CurrentDrive();
// The current directory of a drive below its root, without a leading separator; empty at the
// root or when the system cannot tell.
std::string CurrentDirectory(char drive);

// Called first by each program, before any file is opened (StartProcess does it). A standard
// stream the caller left closed (`>&-`, `2>&-`) gets /dev/null opened against its direction:
// every use of it then fails as on a closed stream (EBADF), while no file the program opens later
// can take its number and receive the program's own lines.
void ReserveStandardStreams();

// Called once before anything else. A keyboard break then ends the process at once with status
// 255 and no message. A standard stream the caller left closed stays unusable rather than being
// taken by the next file opened, so console text can never land in a user's file.
void StartProcess();
[[noreturn]] void ExitProcess(int status);

}  // namespace korvane::platform
