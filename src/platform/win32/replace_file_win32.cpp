#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "replace_file.h"
#include "win32/file_identity.h"
#include "win32/link_owner_win32.h"
#include "win32/open_input_win32.h"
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

// Set from the rename of a file until its line is written: the handler then says it was done.
std::atomic<bool> gConverted = false;
// Lets HoldSignals and ReleaseSignals be repeated: a critical section counts its entries, so a
// second entry would need a second leave before the handler could go on.
bool gHeld = false;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

BOOL WINAPI OnControl(DWORD /*event*/) {
  // Waits while a rename and its record are in progress (the lock is held from the backup on).
  EnterCriticalSection(&gLock);
  std::string text;
  if (gTemporaryActive) {
    // Opened with delete sharing: the name goes now, the file when the process ends.
    DeleteFileW(gTemporary.c_str());
    text = "korvane: " + gTarget + ": interrupted, the file is left as it was\n";
  } else if (gConverted) {
    text = "korvane: interrupted; " + gTarget + " was converted\n";
  }
  // On a console in UTF-16, as every other line (standard_streams.h), else the UTF-8 bytes.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(error, &mode) != 0) {
    const std::wstring wide = WideName(text);
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  ExitProcess(130);
}

void Register(const std::string& temporary, const std::string& target) {
  std::wstring wide = SystemPath(temporary);
  EnterCriticalSection(&gLock);
  gTemporary = std::move(wide);
  gTarget = target;
  gConverted = false;
  gTemporaryActive = true;
  LeaveCriticalSection(&gLock);
}

void Unregister() {
  EnterCriticalSection(&gLock);
  gTemporaryActive = false;
  LeaveCriticalSection(&gLock);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::int64_t TimeOf(const LARGE_INTEGER& when) {
  return when.QuadPart;
}

// The identity (file_identity.h), size and times of an open file; false when the system cannot
// tell.
bool StampOf(HANDLE handle, FileStamp& stamp) {
  const std::optional<FileIdentity> identity = IdentityOf(handle);
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!identity || GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0 ||
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) == 0 ||
      standard.EndOfFile.QuadPart < 0) {
    return false;
  }
  stamp.device = identity->volume;
  stamp.inode = identity->Folded();
  stamp.inodeHigh = identity->high;
  stamp.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  stamp.modified = TimeOf(basic.LastWriteTime);
  stamp.changed = TimeOf(basic.ChangeTime);
  return true;
}

bool SameFile(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.inodeHigh == b.inodeHigh;
}

// A name's final path, links and junctions resolved, in the form the program prints.
std::string FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A buffer that is too small returns the size needed with the final null, otherwise the length
    // without it. A path of 300 characters returns 301 against the first 260, the buffer grows to
    // 302, and the second call returns 300, which fits.
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  std::wstring_view view(path);
  // Tested before the shorter prefix, which it starts with. \\?\UNC\server\share\a becomes
  // \\server\share\a, and \\?\C:\a becomes C:\a.
  if (view.substr(0, 8) == L"\\\\?\\UNC\\") {
    return "\\\\" + Utf8Name(view.substr(8));
  }
  if (view.substr(0, 4) == L"\\\\?\\") {
    view.remove_prefix(4);
  }
  return Utf8Name(view);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsBelow(const std::string& path, std::string_view folder) {
  if (folder.empty()) {
    return true;
  }
  if (path.size() <= folder.size() || (path[folder.size()] != '\\' && folder.back() != '\\')) {
    return false;
  }
  const std::wstring head = WideName(path.substr(0, folder.size()));
  const std::wstring root = WideName(folder);
  return CompareStringOrdinal(head.c_str(), static_cast<int>(head.size()), root.c_str(),
                              static_cast<int>(root.size()), TRUE) == CSTR_EQUAL;
}

// The stamp of what stands at a name now, a link itself rather than what it leads to: 0, or the
// system's error.
int StampAt(const std::string& name, FileStamp& stamp) {
  HANDLE handle = CreateFileW(SystemPath(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  const bool known = StampOf(handle, stamp);
  CloseHandle(handle);
  return known ? 0 : ChangedError;
}

// Is the name still the file as it was read, by its identity (file_identity.h), size and times?
// 0, ChangedError or the system's error.
int CheckUnchanged(const std::string& name, const FileStamp& stamp, bool withChange) {
  FileStamp now;
  if (const int error = StampAt(name, now); error != 0) {
    return error == ERROR_FILE_NOT_FOUND ? ChangedError : error;
  }
  if (!withChange) {
    now.changed = stamp.changed;
  }
  return now == stamp ? 0 : ChangedError;
}

void HoldSignals() {
  if (!gHeld) {
    EnterCriticalSection(&gLock);
    gHeld = true;
  }
}

// FileRenameInfoEx and its flags, which the headers give only to builds for Windows 10 1709 on.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kPosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS

// The rename of the open temporary over the target by its handle, with POSIX semantics: the name
// is the new file at once, even while other programs hold the old one open with delete sharing,
// and no other name's swap can steer it. Where the system or the file system has no such rename
// (before Windows 10 1709, FAT, many network shares) the temporary is renamed by its name, once
// that name is checked to be still the file written. 0 or the system's error.
int RenameOver(HANDLE made, const std::string& temporaryName, const std::wstring& target) {
  // FILE_RENAME_INFO with its Flags, the name inside it, NUL-terminated.
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  const DWORD flags = kReplaceIfExists | kPosixSemantics;
  static_assert(offsetof(FILE_RENAME_INFO, RootDirectory) >= sizeof flags);
  std::memcpy(buffer.data(), &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), target.data(), nameBytes);
  if (SetFileInformationByHandle(made, kFileRenameInfoEx, info,
                                 static_cast<DWORD>(buffer.size())) != 0) {
    return 0;
  }
  const DWORD refused = GetLastError();
  if (refused != ERROR_INVALID_PARAMETER && refused != ERROR_NOT_SUPPORTED &&
      refused != ERROR_INVALID_FUNCTION) {
    return static_cast<int>(refused);
  }
  // The file written stays while it is held open, but its name is shared for deletion and could
  // be another file's by now: it is looked at once more.
  FileStamp written;
  FileStamp named;
  if (!StampOf(made, written) || StampAt(temporaryName, named) != 0 || !SameFile(written, named)) {
    return ChangedError;
  }
  return MoveFileExW(SystemPath(temporaryName).c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
             ? 0
             : LastError();
}

}  // namespace

std::string ResolvedFolder(std::string_view name) {
  HANDLE handle = CreateFileW(SystemPath(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::string path = FinalPath(handle);
  CloseHandle(handle);
  return path;
}

OpenedInput OpenInput(std::string_view name, std::string_view within) {
  OpenedInput input;
  std::string path(name);
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    input.error = LastError();
    return input;
  }
  const bool viaLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // The link itself, held until what it leads to is open: its owner must own that.
  HANDLE link = INVALID_HANDLE_VALUE;
  const auto refuse = [&](InputKind kind, int error) {
    if (link != INVALID_HANDLE_VALUE) {
      CloseHandle(link);
    }
    input.kind = kind;
    input.error = error;
    return input;
  };
  if (viaLink) {
    link = CreateFileW(SystemPath(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (link == INVALID_HANDLE_VALUE) {
      return refuse(InputKind::Missing, LastError());
    }
    // Resolved once: from here on only the final path is used.
    HANDLE resolved =
        CreateFileW(SystemPath(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (resolved == INVALID_HANDLE_VALUE) {
      return refuse(InputKind::Missing, LastError());
    }
    path = FinalPath(resolved);
    const int resolveError = path.empty() ? LastError() : 0;
    const bool owned = SameOwner(link, resolved);
    CloseHandle(resolved);
    if (resolveError != 0) {
      return refuse(InputKind::Missing, resolveError);
    }
    if (!owned) {
      return refuse(InputKind::LinkOwnerDiffers, 0);
    }
  }
  const DWORD final = viaLink ? GetFileAttributesW(SystemPath(path).c_str()) : attributes;
  if (final != INVALID_FILE_ATTRIBUTES && (final & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refuse(InputKind::Directory, 0);
  }
  if (viaLink && !IsBelow(path, within)) {
    return refuse(InputKind::OutsideFolder, 0);
  }
  HANDLE handle =
      CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return refuse(InputKind::Missing, LastError());
  }
  // The file opened, not only the one resolved before, is the link owner's.
  if (viaLink && !SameOwner(link, handle)) {
    CloseHandle(handle);
    return refuse(InputKind::LinkOwnerDiffers, 0);
  }
  if (link != INVALID_HANDLE_VALUE) {
    CloseHandle(link);
    link = INVALID_HANDLE_VALUE;
  }
  input.file = FromHandle(handle);
  input.name = path;
  if (GetFileType(handle) != FILE_TYPE_DISK || !StampOf(handle, input.stamp)) {
    input.kind = InputKind::Other;
    CloseInput(input);
    return input;
  }
  input.kind = InputKind::Regular;
  return input;
}

std::uint64_t NamesOf(const OpenedInput& input) {
  FILE_STANDARD_INFO standard{};
  return GetFileInformationByHandleEx(Handle(input.file), FileStandardInfo, &standard,
                                      sizeof standard) != 0
             ? standard.NumberOfLinks
             : 1;
}

void Restamp(OpenedInput& input) {
  FileStamp stamp;
  if (StampOf(Handle(input.file), stamp)) {
    input.stamp = stamp;
  }
}

void CloseInput(OpenedInput& input) {
  if (input.file.native != File{}.native) {
    CloseHandle(Handle(input.file));
    input.file = File{};
  }
}

int BeginReplacement(const OpenedInput& input, std::string_view shownName, bool dryRun,
                     Replacement& replacement) {
  replacement.target = input.name;
  replacement.shownName = std::string(shownName);
  replacement.stamp = input.stamp;
  replacement.dryRun = dryRun;
  const std::string& target = input.name;
  const auto slash = target.find_last_of("\\/:");
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  if (dryRun) {
    // The folder opened for adding a file, as the temporary's creation will need; nothing made.
    HANDLE handle =
        CreateFileW(SystemPath(folder.empty() ? "." : folder).c_str(), FILE_ADD_FILE, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return LastError();
    }
    CloseHandle(handle);
    return 0;
  }
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (unsigned attempt = 0;; ++attempt) {
    const std::uint64_t seed =
        (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32U) ^ GetTickCount64() ^ attempt;
    const std::string temporary = folder + TemporaryName(base, TemporaryRandomPart(seed));
    // DELETE: the handle renames it (RenameOver).
    HANDLE handle = CreateFileW(SystemPath(temporary).c_str(), GENERIC_WRITE | DELETE, kShareAll,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const int error = LastError();
      if (error == ERROR_FILE_EXISTS && attempt < 100) {
        continue;
      }
      return error;
    }
    Register(temporary, replacement.shownName);
    StampOf(handle, replacement.made);
    replacement.file = FromHandle(handle);
    replacement.temporary = temporary;
    return 0;
  }
}

int WriteReplacement(const Replacement& replacement, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (WriteFile(Handle(replacement.file), bytes.data(), piece, &written, nullptr) == 0) {
      const DWORD error = GetLastError();
      return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ShortWriteError
                                                                         : static_cast<int>(error);
    }
    if (written == 0) {
      return ShortWriteError;
    }
    bytes = bytes.subspan(written);
  }
  return 0;
}

int CommitReplacement(Replacement& replacement, std::string_view backupName) {
  if (replacement.dryRun) {
    return CheckUnchanged(replacement.target, replacement.stamp, true);
  }
  // The temporary stays open until it is renamed: by its handle where the system can.
  HANDLE made = Handle(replacement.file);
  int error = FlushFileBuffers(made) == 0 ? LastError() : 0;
  if (error == 0) {
    error = CheckUnchanged(replacement.target, replacement.stamp, true);
  }
  HoldSignals();
  const std::wstring backup = SystemPath(backupName);
  const std::wstring target = SystemPath(replacement.target);
  const std::wstring temporary = SystemPath(replacement.temporary);
  bool backedUp = false;
  if (error == 0 && !backup.empty() && !(replacement.backupKept && NameExists(backupName))) {
    if (CreateHardLinkW(backup.c_str(), target.c_str(), nullptr) != 0 ||
        (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS &&
         CopyFileW(target.c_str(), backup.c_str(), TRUE) != 0)) {
      backedUp = true;
      error = CheckUnchanged(replacement.target, replacement.stamp, false);
    } else {
      error = LastError();
    }
  }
  if (error == 0) {
    error = RenameOver(made, replacement.temporary, target);
  }
  // Once renamed, the file is converted whatever the close says: its data was flushed before.
  CloseHandle(made);
  replacement.file = File{};
  if (error != 0) {
    if (DeleteFileW(temporary.c_str()) == 0 && GetLastError() != ERROR_FILE_NOT_FOUND) {
      replacement.leftover = BaseName(replacement.temporary);
    }
    // A program that opened the file since without delete sharing holds this name too.
    if (backedUp && DeleteFileW(backup.c_str()) == 0) {
      replacement.leftover = BaseName(std::string(backupName));
    }
    ReleaseSignals();
    Unregister();
    return error;
  }
  gTemporaryActive = false;
  gConverted = true;
  return 0;
}

// Each replace here was flushed and renamed with write-through already.
int FlushFolder(File /*folder*/) {
  return 0;
}

bool FileSystemFlushSupported() {
  return false;
}

// Not used (FileSystemFlushSupported): the temporary stays open for CommitReplacement's flush.
int CloseReplacement(Replacement& /*replacement*/) {
  return 0;
}

int FlushFileSystem(File /*folder*/) {
  return 0;
}

void AbandonReplacement(Replacement& replacement) {
  if (replacement.dryRun) {
    return;
  }
  if (replacement.file.native != File{}.native) {
    CloseHandle(Handle(replacement.file));
    replacement.file = File{};
  }
  DeleteFileW(SystemPath(replacement.temporary).c_str());
  replacement.temporary.clear();  // nothing more to abandon
  Unregister();
}

// A critical section belongs to the thread that entered it, so this has to run on the thread that
// called CommitReplacement.
void ReleaseSignals() {
  if (gHeld) {
    gHeld = false;
    LeaveCriticalSection(&gLock);
  }
  gConverted = false;
}

bool NameExistsBeside(const OpenedInput& /*input*/, std::string_view name) {
  return NameExists(name);
}

// Windows refuses to replace a read-only file itself, and the file's ACL decides the rest.
bool MayRewrite(const OpenedInput& /*input*/) {
  return true;
}

bool NameExists(std::string_view name) {
  return GetFileAttributesW(SystemPath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// No user attributes to mark a backup with: backups are known by their content.
std::optional<BackupMark> MarkOf(const OpenedInput& /*input*/) {
  return std::nullopt;
}

namespace {

std::string Beside(const OpenedInput& input, std::string_view name) {
  const auto slash = input.name.find_last_of("\\/:");
  return (slash == std::string::npos ? "" : input.name.substr(0, slash + 1)) + std::string(name);
}

}  // namespace

File OpenBeside(const OpenedInput& input, std::string_view name) {
  HANDLE handle =
      CreateFileW(SystemPath(Beside(input, name)).c_str(), GENERIC_READ, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return File{};
  }
  FileStamp stamp;
  if (GetFileType(handle) != FILE_TYPE_DISK || !StampOf(handle, stamp)) {
    CloseHandle(handle);
    return File{};
  }
  return FromHandle(handle);
}

bool SameFileBeside(const OpenedInput& input, std::string_view name) {
  const File file = OpenBeside(input, name);
  if (file.native == File{}.native) {
    return false;
  }
  FileStamp stamp;
  const bool same = StampOf(Handle(file), stamp) && SameFile(stamp, input.stamp);
  CloseHandle(Handle(file));
  return same;
}

bool OwnedAlike(File /*original*/, File /*copy*/) {
  return true;
}

// Windows has no sticky folders, immutable or append-only flags. What refuses the rename over the
// file is looked for before the backup link is made: the system would refuse to remove that
// link again too (it shares the file's read-only mark and its opens).
Obstacle ReplaceObstacle(const OpenedInput& input, std::string_view backupName) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(Handle(input.file), &information) != 0 &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Obstacle::ReadOnly;
  }
  // The access the rename over it needs, as any other program's open lets it.
  HANDLE probe = CreateFileW(SystemPath(input.name).c_str(), DELETE, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
      return Obstacle::InUse;
    }
  } else {
    CloseHandle(probe);
  }
  constexpr std::size_t kLongestName = 255;  // UTF-16 units
  const auto slash = backupName.find_last_of("\\/:");
  const std::string_view base =
      slash == std::string_view::npos ? backupName : backupName.substr(slash + 1);
  return WideName(base).size() > kLongestName ? Obstacle::BackupNameTooLong : Obstacle::None;
}

// The lock is set up first because the handler may run as soon as it is registered, and it begins
// by entering the lock.
void InstallReplacementCleanup() {
  InitializeCriticalSection(&gLock);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

std::string ErrorText(int error) {
  if (error == ShortWriteError) {
    error = ERROR_DISK_FULL;
  }
  if (error == ChangedError) {
    return "changed while it was converted";
  }
  if (error == LabelError) {
    return "cannot keep its security label";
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
