#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "standard_streams.h"
#include "win32/file_identity.h"
#include "win32/utf16_names.h"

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

std::optional<int> WriteToConsole(File file, std::string_view utf8) {
  const auto handle = reinterpret_cast<HANDLE>(file.native);  // NOLINT
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) {
    return std::nullopt;
  }
  // Line by line: one that is not UTF-8 (vrk's letters in a file's charset) is read in the
  // console's code page, as its bytes would have been.
  std::wstring wide;
  const UINT codePage = GetConsoleOutputCP();
  for (std::string_view rest = utf8; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end);
    const int size = static_cast<int>(line.size());
    UINT from = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int length = MultiByteToWideChar(from, flags, line.data(), size, nullptr, 0);
    if (length == 0) {
      from = codePage;
      flags = 0;
      length = MultiByteToWideChar(from, flags, line.data(), size, nullptr, 0);
    }
    const std::size_t at = wide.size();
    wide.resize(at + static_cast<std::size_t>(length));
    MultiByteToWideChar(from, flags, line.data(), size, wide.data() + at, length);
  }
  // In pieces a console of any age takes, never parting a surrogate pair.
  constexpr std::size_t kPiece = 8192;
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    std::size_t piece = std::min(rest.size(), kPiece);
    if (piece < rest.size() && IS_HIGH_SURROGATE(rest[piece - 1])) {
      --piece;
    }
    DWORD written = 0;
    if (WriteConsoleW(handle, rest.data(), static_cast<DWORD>(piece), &written, nullptr) == 0) {
      return static_cast<int>(GetLastError());
    }
    if (written == 0) {
      return static_cast<int>(ERROR_WRITE_FAULT);
    }
    rest.remove_prefix(written);
  }
  return 0;
}

bool TakesUnicode(File file) {
  return IsTerminal(file);
}

bool EraseSequenceWorks(File file) {
  const auto handle = reinterpret_cast<HANDLE>(file.native);  // NOLINT
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0 &&
         ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
          SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
}

// As StampOf in replace_file_win32.cpp gives device and inode.
std::optional<std::pair<std::uint64_t, std::uint64_t>> RegularFileIdentity(File file) {
  const auto handle = reinterpret_cast<HANDLE>(file.native);  // NOLINT
  FILE_BASIC_INFO basic{};
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0 ||
      (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  const std::optional<FileIdentity> identity = IdentityOf(handle);
  if (!identity) {
    return std::nullopt;
  }
  return std::pair{identity->volume, identity->Folded()};
}

}  // namespace korvane::platform
