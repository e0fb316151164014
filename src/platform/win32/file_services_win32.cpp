// Win32 backend of the file services. Names are UTF-8 inside the program and UTF-16 at the API;
// "\" and "/" both separate, drive letters and case-blind names are the system's own.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_services.h"
#include "win32/file_identity.h"
#include "win32/utf16_names.h"

namespace korvane::platform {
namespace {

// ReadFile and WriteFile move at most a DWORD; a console takes no more than this in one call.
constexpr std::size_t MaxTransfer = std::size_t{32} * 1024;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Handle(File file) {
  // A File holds the handle as an integer: the interface names no system type.
  return reinterpret_cast<HANDLE>(file.native);  // NOLINT(performance-no-int-to-ptr)
}

File FromHandle(HANDLE handle) {
  return File{reinterpret_cast<std::intptr_t>(handle)};
}

bool IsStandardStream(File file) {
  HANDLE handle = Handle(file);
  return handle == GetStdHandle(STD_INPUT_HANDLE) || handle == GetStdHandle(STD_OUTPUT_HANDLE) ||
         handle == GetStdHandle(STD_ERROR_HANDLE);
}

// The error number a failure reports. The device faults ERROR_WRITE_PROTECT (19) through
// ERROR_GEN_FAILURE (31) are the old critical-error codes 0 to 12 and report as 150 and up.
int ErrorNumber(DWORD error) {
  constexpr DWORD FirstDeviceFault = ERROR_WRITE_PROTECT;
  constexpr DWORD LastDeviceFault = ERROR_GEN_FAILURE;
  constexpr int DeviceFaultBase = 150;
  if (error >= FirstDeviceFault && error <= LastDeviceFault) {
    return DeviceFaultBase + static_cast<int>(error - FirstDeviceFault);
  }
  // A failure must never read as success.
  return error == ERROR_SUCCESS ? static_cast<int>(ERROR_GEN_FAILURE) : static_cast<int>(error);
}

int LastErrorNumber() {
  return ErrorNumber(GetLastError());
}

BOOL WINAPI OnBreak(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    ::ExitProcess(255);
  }
  return FALSE;
}

bool IsDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle, &information) == 0 ||
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsNotDirectory(HANDLE handle) {
  return GetFileType(handle) != FILE_TYPE_DISK || !IsDirectory(handle);
}

bool IsRegular(HANDLE handle) {
  return GetFileType(handle) == FILE_TYPE_DISK && !IsDirectory(handle);
}

// Opens an existing name and keeps the handle only when it passes `accept`.
std::optional<File> OpenChecked(std::string_view name, DWORD access, bool (*accept)(HANDLE)) {
  const std::wstring wide = SystemPath(name);
  HANDLE handle = CreateFileW(wide.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  if (!accept(handle)) {
    CloseHandle(handle);
    return std::nullopt;
  }
  return FromHandle(handle);
}

std::wstring WorkingDirectory() {
  std::wstring directory(GetCurrentDirectoryW(0, nullptr), L'\0');
  directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
  return directory;
}

bool IsDriveLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The text below the drive ("X:") or below the "\\" of a network name, without separators in
// front.
std::string BelowRoot(std::wstring_view path) {
  if (path.size() >= 2 && path[1] == L':') {
    path.remove_prefix(2);
  }
  const std::size_t start = path.find_first_not_of(L"\\/");
  return start == std::wstring_view::npos ? std::string() : Utf8Name(path.substr(start));
}

}  // namespace

std::optional<File> OpenFile(std::string_view name) {
  return OpenChecked(name, GENERIC_READ, IsNotDirectory);
}

std::optional<File> OpenRegularFile(std::string_view name, Access access) {
  const DWORD rights = access == Access::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  return OpenChecked(name, rights, IsRegular);
}

// The new file gets ordinary attributes: the read-only, hidden and system marks of the original
// stay with the backup, as the owner always gets write access on other hosts.
std::optional<File> CreateNewFileLike(std::string_view name, File /*like*/) {
  const std::wstring wide = SystemPath(name);
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  return FromHandle(handle);
}

int FinishNewFileLike(File /*created*/, File /*like*/) {
  return 0;
}

// By the file's identity on its volume (file_identity.h): FILE_ID_INFO, which Wine gives for its
// standard streams too, or the by-handle information where a system has no FILE_ID_INFO.
bool IsSameRegularFile(File a, File b) {
  const auto identity = [](File file) -> std::optional<FileIdentity> {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic) == 0 ||
        (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::nullopt;
    }
    return IdentityOf(Handle(file));
  };
  const std::optional<FileIdentity> first = identity(a);
  return first && first == identity(b);
}

File StandardInput() {
  return FromHandle(GetStdHandle(STD_INPUT_HANDLE));
}
File StandardOutput() {
  return FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}
File StandardError() {
  return FromHandle(GetStdHandle(STD_ERROR_HANDLE));
}

ReadResult ReadBlock(File file, std::span<unsigned char> buffer) {
  const auto wanted = static_cast<DWORD>(std::min(buffer.size(), MaxTransfer));
  for (;;) {
    DWORD got = 0;
    if (ReadFile(Handle(file), buffer.data(), wanted, &got, nullptr) != 0) {
      return {got, 0};
    }
    const DWORD error = GetLastError();
    // A pipe whose writer has gone is at its end.
    if (error == ERROR_BROKEN_PIPE) {
      return {0, 0};
    }
    // A console read broken off by Ctrl-C: the break handler is ending the process.
    if (error != ERROR_OPERATION_ABORTED) {
      return {0, ErrorNumber(error)};
    }
  }
}

namespace {

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
  return at;
}

// Every byte, at the file pointer or from an offset on; a full disk is a short write.
int WriteEvery(File file, std::span<const unsigned char> bytes,
               std::optional<std::uint64_t> offset) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), MaxTransfer));
    OVERLAPPED at = At(offset.value_or(0));
    DWORD put = 0;
    if (WriteFile(Handle(file), bytes.data(), chunk, &put, offset ? &at : nullptr) == 0) {
      const DWORD error = GetLastError();
      return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ShortWriteError
                                                                         : ErrorNumber(error);
    }
    if (put == 0) {
      return ShortWriteError;
    }
    bytes = bytes.subspan(put);
    if (offset) {
      *offset += put;
    }
  }
  return 0;
}

}  // namespace

int WriteAll(File file, std::span<const unsigned char> bytes) {
  return WriteEvery(file, bytes, std::nullopt);
}

std::optional<RegularExtent> RegularFileExtent(File file) {
  if (!IsRegular(Handle(file))) {
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  LARGE_INTEGER position{};
  if (GetFileSizeEx(Handle(file), &size) == 0 ||
      SetFilePointerEx(Handle(file), LARGE_INTEGER{}, &position, FILE_CURRENT) == 0 ||
      size.QuadPart < 0 || position.QuadPart < 0) {
    return std::nullopt;
  }
  return RegularExtent{static_cast<std::uint64_t>(position.QuadPart),
                       static_cast<std::uint64_t>(size.QuadPart)};
}

// On a handle opened for synchronous I/O a read at an offset also moves the file pointer; the
// system keeps the calls on one handle apart.
ReadResult ReadAt(File file, std::uint64_t offset, std::span<unsigned char> buffer) {
  const auto wanted = static_cast<DWORD>(std::min(buffer.size(), MaxTransfer));
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (ReadFile(Handle(file), buffer.data(), wanted, &got, &at) != 0) {
    return {got, 0};
  }
  const DWORD error = GetLastError();
  return error == ERROR_HANDLE_EOF ? ReadResult{0, 0} : ReadResult{0, ErrorNumber(error)};
}

int WriteAllAt(File file, std::uint64_t offset, std::span<const unsigned char> bytes) {
  return WriteEvery(file, bytes, offset);
}

unsigned ProcessorCount() {
  SYSTEM_INFO information{};
  GetSystemInfo(&information);
  return information.dwNumberOfProcessors > 0 ? information.dwNumberOfProcessors : 1U;
}

unsigned OpenFileBudget() {
  // Handles have no per-process limit a run could reach.
  return 1U << 16U;
}

int SeekTo(File file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return ErrorNumber(ERROR_NEGATIVE_SEEK);
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(Handle(file), distance, nullptr, FILE_BEGIN) != 0 ? 0 : LastErrorNumber();
}

int CloseFile(File file) {
  if (IsStandardStream(file)) {
    return 0;
  }
  return CloseHandle(Handle(file)) != 0 ? 0 : LastErrorNumber();
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  const std::wstring from = SystemPath(oldName);
  const std::wstring to = SystemPath(newName);
  // A new name that differs from the old one only in case names the file itself, and a rename
  // to it would succeed; it exists, so the rename fails.
  if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

// On a network share with no drive letter, a character that is no drive stands for the share.
char CurrentDrive() {
  const std::wstring directory = WorkingDirectory();
  if (directory.size() >= 2 && directory[1] == L':' && IsDriveLetter(directory[0])) {
    const wchar_t upper = directory[0] >= L'a' ? directory[0] - (L'a' - L'A') : directory[0];
    return static_cast<char>(upper);
  }
  return '\\';
}

std::string CurrentDirectory(char drive) {
  if (!IsDriveLetter(static_cast<wchar_t>(drive))) {
    return BelowRoot(WorkingDirectory());
  }
  // "X:" alone names the current directory of drive X, which each drive keeps for itself.
  const wchar_t driveOnly[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  std::wstring full(GetFullPathNameW(driveOnly, 0, nullptr, nullptr), L'\0');
  if (full.empty()) {
    return {};
  }
  full.resize(GetFullPathNameW(driveOnly, static_cast<DWORD>(full.size()), full.data(), nullptr));
  return BelowRoot(full);
}

// Files are opened as handles, never as C runtime descriptors, so a stream that was not given
// stays an invalid handle that no file can take the place of.
void ReserveStandardStreams() {}

void StartProcess() {
  // A device fault fails the call with its code instead of asking the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A process started with Ctrl-C disabled keeps it disabled: handlers then see only Ctrl-Break.
  SetConsoleCtrlHandler(OnBreak, TRUE);
  // Standard streams are used through their handles only, never through the C runtime, so no
  // byte is translated. A stream that was not given stays an invalid handle that every call
  // rejects; opening files never takes its place.
}

void ExitProcess(int status) {
  std::exit(status);
}

}  // namespace korvane::platform
