#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "replace_file.h"
#include "win32/utf16_names.h"

namespace korvane::platform {
namespace {

// Names are UTF-8 in the program and UTF-16 in every call below, so that they may hold any
// letter, not only those of the ANSI code page.

// The one temporary file in progress, for the console control handler, which runs on a thread of
// its own and can reach nothing else: the program's only mutable globals.
std::atomic<bool> gTemporaryActive = false;
std::wstring gTemporary;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::string gTarget;      // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
CRITICAL_SECTION gLock;   // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

HANDLE Handle(File file) {
  return reinterpret_cast<HANDLE>(file.native);  // NOLINT(performance-no-int-to-ptr)
}

File FromHandle(HANDLE handle) {
  return File{reinterpret_cast<std::intptr_t>(handle)};
}

int LastError() {
  return static_cast<int>(GetLastError());
}

BOOL WINAPI OnControl(DWORD /*event*/) {
  EnterCriticalSection(&gLock);
  if (gTemporaryActive) {
    // Opened with delete sharing: the name goes now, the file when the process ends.
    DeleteFileW(gTemporary.c_str());
    const std::string text = "korvane: " + gTarget + ": interrupted, the file is left as it was\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
  }
  ExitProcess(130);
}

void Register(const std::string& temporary, const std::string& target) {
  std::wstring wide = WideName(temporary);
  EnterCriticalSection(&gLock);
  gTemporary = std::move(wide);
  gTarget = target;
  gTemporaryActive = true;
  LeaveCriticalSection(&gLock);
}

void Unregister() {
  EnterCriticalSection(&gLock);
  gTemporaryActive = false;
  LeaveCriticalSection(&gLock);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

OpenedInput OpenInput(std::string_view name) {
  OpenedInput input;
  const std::wstring path = WideName(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    input.error = LastError();
    return input;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    input.isDirectory = true;
    return input;
  }
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    input.error = LastError();
    return input;
  }
  input.file = FromHandle(handle);
  input.isRegular = GetFileType(handle) == FILE_TYPE_DISK;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handle, &size) != 0) {
    input.size = static_cast<std::uint64_t>(size.QuadPart);
  }
  return input;
}

int BeginReplacement(std::string_view name, Replacement& replacement) {
  const std::string target(name);
  const DWORD attributes = GetFileAttributesW(WideName(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return LastError();
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  const auto slash = target.find_last_of("\\/:");
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (unsigned attempt = 0;; ++attempt) {
    const std::string temporary = folder + "." + base + ".korvane-" +
                                  std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(attempt);
    HANDLE handle = CreateFileW(WideName(temporary).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const int error = LastError();
      if (error == ERROR_FILE_EXISTS && attempt < 100) {
        continue;
      }
      return error;
    }
    Register(temporary, target);
    replacement.file = FromHandle(handle);
    replacement.target = target;
    replacement.temporary = temporary;
    return 0;
  }
}

int WriteReplacement(const Replacement& replacement, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (WriteFile(Handle(replacement.file), bytes.data(), piece, &written, nullptr) == 0) {
      return LastError();
    }
    if (written == 0) {
      return ERROR_DISK_FULL;
    }
    bytes = bytes.subspan(written);
  }
  return 0;
}

int CommitReplacement(Replacement& replacement, std::string_view backupName) {
  int error = FlushFileBuffers(Handle(replacement.file)) == 0 ? LastError() : 0;
  if (CloseHandle(Handle(replacement.file)) == 0 && error == 0) {
    error = LastError();
  }
  replacement.file = File{};
  const std::wstring backup = WideName(backupName);
  const std::wstring target = WideName(replacement.target);
  const std::wstring temporary = WideName(replacement.temporary);
  bool backedUp = false;
  if (error == 0 && !backup.empty()) {
    if (CreateHardLinkW(backup.c_str(), target.c_str(), nullptr) != 0 ||
        (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS &&
         CopyFileW(target.c_str(), backup.c_str(), TRUE) != 0)) {
      backedUp = true;
    } else {
      error = LastError();
    }
  }
  if (error == 0 && MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    error = LastError();
  }
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    if (backedUp) {
      DeleteFileW(backup.c_str());
    }
  }
  Unregister();
  return error;
}

void AbandonReplacement(Replacement& replacement) {
  if (replacement.file.native != File{}.native) {
    CloseHandle(Handle(replacement.file));
    replacement.file = File{};
  }
  DeleteFileW(WideName(replacement.temporary).c_str());
  Unregister();
}

bool NameExists(std::string_view name) {
  return GetFileAttributesW(WideName(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void InstallReplacementCleanup() {
  InitializeCriticalSection(&gLock);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

std::string ErrorText(int error) {
  if (error == ShortWriteError) {
    error = ERROR_DISK_FULL;
  }
  // In UTF-8 like the names beside it, whatever the language of the system's messages.
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string text =
      length == 0 ? "error " + std::to_string(error) : Utf8Name(std::wstring_view(words, length));
  LocalFree(words);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace korvane::platform
