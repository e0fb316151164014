#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "standard_streams.h"

namespace korvane::platform {

// Windows has no SIGPIPE: a write to a pipe whose reader is gone fails with its error.
void IgnoreBrokenPipe() {}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool IsTerminal(File file) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(file.native), &mode) != 0;  // NOLINT
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> RegularFileIdentity(File file) {
  const auto handle = reinterpret_cast<HANDLE>(file.native);  // NOLINT
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &information) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return std::pair{
      static_cast<std::uint64_t>(information.dwVolumeSerialNumber),
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) | information.nFileIndexLow};
}

}  // namespace korvane::platform
