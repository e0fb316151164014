// The standard streams as the korvane program needs them: bytes in and out unchanged on every
// host, whether a stream is a terminal (for output that only a person watching wants), and what
// file a stream writes to, so that a run never reads or rewrites its own output.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "file_services.h"

namespace korvane::platform {

// A reader that goes away (a pipe closed early, `| head -c 1`) shows as EPIPE on the next write
// instead of ending the process with SIGPIPE in the middle of a file, so the program can finish
// or abandon what is in hand, remove what it made and say what became of it.
void IgnoreBrokenPipe();

// The C library's standard output and error write text as given, "\n" staying "\n".
void UseBinaryStandardStreams();

bool IsTerminal(File file);

// Text for a person: on a Windows console the UTF-8 text goes through the console in UTF-16,
// whole, so that names and letters read right at any code page (a line that is not UTF-8 is read
// in the console's code page, as its bytes would be); 0 or the error number then.
// Nothing for any other stream (a file, a pipe, a POSIX terminal): the caller writes the bytes.
std::optional<int> WriteToConsole(File file, std::string_view utf8);
// Whether WriteToConsole takes the stream's text as Unicode (a Windows console), so that text in
// an 8-bit charset had better reach it as UTF-8; false on POSIX, whose terminals take the bytes.
bool TakesUnicode(File file);
// Makes the terminal take "\x1b[K" (erase to the end of the line) for a line redrawn in place;
// false where it cannot, and the line is then blanked with spaces.
bool EraseSequenceWorks(File file);

// The identity of the regular file a stream writes to, as FileStamp's device and inode give it
// for the same file; nothing for a terminal, pipe or device.
std::optional<std::pair<std::uint64_t, std::uint64_t>> RegularFileIdentity(File file);

}  // namespace korvane::platform
