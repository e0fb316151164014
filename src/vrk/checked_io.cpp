/*
 * Wraps the platform's read, write, seek and close so that callers need no error handling of their
 * own. A nonzero error goes to StopOnIoError, which ends the process, so a return means success.
 * The file is passed along with its label because StopOnIoError treats a failure of the console's
 * own stream differently.
 */
#include "checked_io.h"
#include "core_words.h"

namespace vrk {

std::size_t ReadOrStop(Console& console, const NamedFile& source, std::span<unsigned char> buffer) {
  const platform::ReadResult result = platform::ReadBlock(source.file, buffer);
  if (result.error != 0) {
    StopOnIoError(console, result.error, "read", source.label, source.file);
  }
  return result.count;
}

void WriteOrStop(Console& console, const NamedFile& dest, std::span<const unsigned char> bytes) {
  if (const int error = platform::WriteAll(dest.file, bytes); error != 0) {
    StopOnIoError(console, error, "write", dest.label, dest.file);
  }
}

void SeekOrStop(Console& console, const NamedFile& file, std::uint64_t offset) {
  if (const int error = platform::SeekTo(file.file, offset); error != 0) {
    StopOnIoError(console, error, "seek", file.label, file.file);
  }
}

void CloseOrStop(Console& console, const NamedFile& file) {
  if (const int error = platform::CloseFile(file.file); error != 0) {
    StopOnIoError(console, error, "close", file.label, file.file);
  }
}

}  // namespace vrk
