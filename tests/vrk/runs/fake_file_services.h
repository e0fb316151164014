// An in-memory backend of the file services for tests: named files, standard streams as
// strings, an injected failure at a chosen I/O call, and the process exit as an exception. Calls
// may come from several threads; each holds one lock.
#pragma once

#include "core_words.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace vrk::fake {

struct FakeFile {
  std::string bytes;
  unsigned mode = 0644;
  bool directory = false;
};

// What ExitProcess throws, so a test sees the status where the process would have ended.
struct ProcessExit {
  int status;
};

struct FakeSystem {
  std::map<std::string, FakeFile> files;  // by name exactly as the program passes it
  std::string standardInput;
  std::string standardOutput;
  std::string standardError;
  std::string currentDirectory = "home/ona";
  // Reads return at most this many bytes, so small inputs still take several blocks.
  std::size_t readChunk = std::numeric_limits<std::size_t>::max();
  // The read, write, seek, close or new-file finishing call with this number (counted from 0)
  // fails.
  int failingCall = -1;
  int failingError = 5;
  int ioCalls = 0;
  // A read at this offset fails with failingError, whichever thread makes it.
  std::optional<std::uint64_t> failingReadOffset;
  // Writes to standard output so far; the one with this number (counted from 0) fails.
  int outputWrites = 0;
  int failingOutputWrite = -1;
  // Put there under the old name right after a rename, as another process might.
  std::optional<FakeFile> plantOnRename;
  int openFiles = 0;
  // Standard input redirected from a regular file (which may be read at offsets) or a pipe.
  bool standardInputIsFile = false;
  std::size_t standardInputPosition = 0;
};

// The one system the backend serves; Reset gives a fresh one.
FakeSystem& System();
void Reset();

}  // namespace vrk::fake
