#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#else
#define CAP_FOWNER 3
#define CAP_SYS_ADMIN 21
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "posix/held_folder_posix.h"
#include "replace_file.h"

namespace korvane::platform {
namespace {

// The one temporary file in progress, for the signal handler: a handler can reach nothing else,
// so these are the program's only mutable globals. They are written only while the signals are
// blocked. Each thread has its own: a run on several threads takes its signals through an
// InterruptWatch instead, and its threads never race for these.
// The temporary and the backup are names in the folder, which a folder entry bounds; the name
// shown may be a long path. (Each thread's copy is zeroed as it starts, the first at every start
// of the program: no larger than they need.)
using NameBuffer = std::array<char, PATH_MAX + 64>;
using EntryBuffer = std::array<char, NAME_MAX + 1>;
thread_local volatile std::sig_atomic_t gTemporaryActive = 0;
thread_local volatile std::sig_atomic_t gBackupActive = 0;
thread_local volatile std::sig_atomic_t gConvertedActive = 0;
thread_local volatile std::sig_atomic_t gFolder = -1;
thread_local EntryBuffer gTemporary{};
thread_local EntryBuffer gBackup{};
thread_local NameBuffer gShown{};
thread_local sigset_t gHeldMask{};
thread_local bool gHeld = false;

constexpr std::array<int, 4> kCleanupSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t CleanupSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kCleanupSignals) {
    sigaddset(&set, sig);
  }
  return set;
}

class SignalsBlocked {
 public:
  SignalsBlocked() {
    const sigset_t set = CleanupSet();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

void HoldSignals() {
  if (!gHeld) {
    const sigset_t set = CleanupSet();
    ::sigprocmask(SIG_BLOCK, &set, &gHeldMask);
    gHeld = true;
  }
}

void CopyName(NameBuffer& into, std::string_view name) {
  const std::size_t n = std::min(name.size(), into.size() - 1);
  std::memcpy(into.data(), name.data(), n);
  into[n] = '\0';
}

// A folder entry's name, whole or not at all: a name cut short could be another file's.
void CopyName(EntryBuffer& into, std::string_view name) {
  const std::size_t n = name.size() < into.size() ? name.size() : 0;
  std::memcpy(into.data(), name.data(), n);
  into[n] = '\0';
}

void WriteText(const char* text) {
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

void OnSignal(int sig) {
  if (gTemporaryActive != 0) {
    ::unlinkat(gFolder, gTemporary.data(), 0);
    if (gBackupActive != 0) {
      ::unlinkat(gFolder, gBackup.data(), 0);
    }
    WriteText("korvane: ");
    WriteText(gShown.data());
    WriteText(": interrupted, the file is left as it was\n");
  } else if (gConvertedActive != 0) {
    WriteText("korvane: interrupted; ");
    WriteText(gShown.data());
    WriteText(" was converted\n");
  }
  static_cast<void>(::signal(sig, SIG_DFL));
  static_cast<void>(::raise(sig));
}

// Called with the signals blocked.
void Register(int folder, const std::string& temporary, const std::string& shown) {
  gFolder = folder;
  CopyName(gTemporary, temporary);
  CopyName(gShown, shown);
  gBackupActive = 0;
  gConvertedActive = 0;
  gTemporaryActive = 1;
}

void Unregister() {
  SignalsBlocked blocked;
  gTemporaryActive = 0;
  gBackupActive = 0;
}

int Descriptor(File file) {
  return static_cast<int>(file.native);
}

int WriteAllTo(int fd, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    } else if (n == 0 || errno == ENOSPC) {
      return ShortWriteError;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int OpenAt(int folder, const std::string& name, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A change of owner or group the process is not allowed to make, or an id the file system or
// user namespace cannot hold.
bool IsRefusal(int error) {
  return error == EPERM || error == EINVAL;
}

bool NoAttributes(int error) {
  return error == ENODATA || error == ENOTSUP;
}

// The value of an extended attribute, or an error number.
int ReadAttribute(int fd, const char* name, std::vector<char>& value) {
  for (;;) {
    const ssize_t needed = ::fgetxattr(fd, name, nullptr, 0);
    if (needed < 0) {
      return errno;
    }
    value.resize(static_cast<std::size_t>(needed));
    const ssize_t size = ::fgetxattr(fd, name, value.data(), value.size());
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      return 0;
    }
    if (errno != ERANGE) {
      return errno;
    }
  }
}

constexpr const char* kAccessAcl = "system.posix_acl_access";
// What korvane marks a backup it made with: "ORIGINAL/BACKUP", the two names in the folder.
constexpr const char* kMarkAttribute = "user.korvane.backup";

// The permission bits of the owning group's own entry of an ACL in the kernel's form (a version
// word, then entries of tag, permission and id), or -1 when there is none.
int GroupEntryOf(const std::vector<char>& acl) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr unsigned kGroupObject = 0x04;
  for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(acl[at + i]); };
    const unsigned tag = byte(0) | (static_cast<unsigned>(byte(1)) << 8U);
    const unsigned permissions = byte(2) | (static_cast<unsigned>(byte(3)) << 8U);
    if (tag == kGroupObject) {
      return static_cast<int>(permissions & 7U);
    }
  }
  return -1;
}

// The names of a file's extended attributes, NUL-separated; empty where it has none. 0 or an
// error number.
int AttributeNames(int fd, std::vector<char>& names) {
  for (;;) {
    const ssize_t needed = ::flistxattr(fd, nullptr, 0);
    if (needed < 0) {
      names.clear();
      return NoAttributes(errno) ? 0 : errno;
    }
    names.resize(static_cast<std::size_t>(needed));
    const ssize_t size = ::flistxattr(fd, names.data(), names.size());
    if (size >= 0) {
      names.resize(static_cast<std::size_t>(size));
      return 0;
    }
    if (errno != ERANGE) {
      return errno;
    }
  }
}

bool Begins(std::string_view name, std::string_view prefix) {
  return name.substr(0, prefix.size()) == prefix;
}

// How an extended attribute of the original is carried to the new file.
enum class Carry {
  Skip,      // not copied: the access ACL (copied with the mode), korvane's own mark, the
             // measurements the kernel makes of the new content itself (IMA, EVM), a default ACL
             // (folders only) and namespaces unknown here
  User,      // user.*: copied where the file system keeps them
  Security,  // security.*, trusted.*, system.*: copied, or the file is not converted
  Refuse,    // security.capability: a write to the file drops it, so it cannot be kept
};

Carry CarryOf(std::string_view name) {
  if (name == kAccessAcl || name == "system.posix_acl_default" || Begins(name, kMarkAttribute) ||
      name == "security.ima" || name == "security.evm") {
    return Carry::Skip;
  }
  if (name == "security.capability") {
    return Carry::Refuse;
  }
  if (Begins(name, "user.")) {
    return Carry::User;
  }
  if (Begins(name, "security.") || Begins(name, "trusted.") || Begins(name, "system.")) {
    return Carry::Security;
  }
  return Carry::Skip;
}

// Copies the user.*, security.*, trusted.* and system.* attributes (past the access ACL). A
// security attribute that cannot be set (the process may not, or the file system will not)
// gives LabelError with its name in `label`: a file whose label is lost may be open to more
// than before. 0 or an error number.
int CopyNamedAttributes(int from, int to, std::string& label) {
  std::vector<char> names;
  if (const int error = AttributeNames(from, names); error != 0) {
    return error;
  }
  std::vector<char> value;
  std::vector<char> present;
  bool userKept = true;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    const Carry carry = CarryOf(name);
    if (carry == Carry::Skip || (carry == Carry::User && !userKept)) {
      continue;
    }
    if (carry == Carry::Refuse) {
      label = name;
      return LabelError;
    }
    const int error = ReadAttribute(from, name.c_str(), value);
    if (error == ENODATA) {
      continue;
    }
    if (error != 0) {
      return error;
    }
    // A label the new file was given as it was made (by the security module) may already be it.
    if (carry == Carry::Security && ReadAttribute(to, name.c_str(), present) == 0 &&
        present == value) {
      continue;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0) {
      continue;
    }
    const int refused = errno;
    if (carry == Carry::User) {
      if (refused != ENOTSUP) {
        return refused;
      }
      userKept = false;  // the file system keeps no user attributes
      continue;
    }
    if (refused == EPERM || refused == EACCES || refused == ENOTSUP) {
      label = name;
      return LabelError;
    }
    return refused;
  }
  return 0;
}

// Gives a new file what the original has: owner and group where the process may set them (else
// the group alone, else as created), the permission bits (set-id bits only with owner and group
// kept; the group's bits from the ACL's own group entry, never from its mask), the access ACL
// whole, the user.* attributes and the security ones (LabelError, naming it in `label`, for one
// that cannot be set). 0 or an error number.
int CopyAttributes(int from, int to, std::string& label) {
  struct stat original {};
  if (::fstat(from, &original) != 0) {
    return errno;
  }
  if (::fchown(to, original.st_uid, original.st_gid) != 0) {
    if (!IsRefusal(errno)) {
      return errno;
    }
    if (::fchown(to, static_cast<uid_t>(-1), original.st_gid) != 0 && !IsRefusal(errno)) {
      return errno;
    }
  }
  struct stat now {};
  if (::fstat(to, &now) != 0) {
    return errno;
  }
  mode_t mode = original.st_mode & 07777;
  if (now.st_uid != original.st_uid || now.st_gid != original.st_gid) {
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  std::vector<char> acl;
  const int aclError = ReadAttribute(from, kAccessAcl, acl);
  if (aclError != 0 && !NoAttributes(aclError)) {
    return aclError;
  }
  const bool hasAcl = aclError == 0;
  if (hasAcl) {
    const int group = GroupEntryOf(acl);
    if (group >= 0) {
      mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | (static_cast<mode_t>(group) << 3U);
    }
  }
  if (::fchmod(to, mode) != 0) {
    return errno;
  }
  // Where the ACL cannot be set, the mode alone stays: narrower than the ACL, never wider.
  if (hasAcl && ::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) != 0 && errno != ENOTSUP) {
    return errno;
  }
  return CopyNamedAttributes(from, to, label);
}

// Letters and digits that differ from run to run and from call to call.
std::string RandomPart(unsigned attempt) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return TemporaryRandomPart(static_cast<std::uint64_t>(Nanoseconds(now)) ^
                             (static_cast<std::uint64_t>(::getpid()) << 32U) ^ attempt);
}

// A copy of the original as the backup, where the file system has no hard links: the original
// opened without following a link and checked to be the file read.
// Sets the backup mark, ORIGINAL/BACKUP (a name never holds a slash). False where it cannot be.
bool SetMark(int fd, const std::string& original, const std::string& backup) {
  const std::string value = original + "/" + backup;
  return ::fsetxattr(fd, kMarkAttribute, value.data(), value.size(), 0) == 0;
}

int CopyBackup(Replacement& replacement, const std::string& backup) {
  const int folder = Descriptor(replacement.folder);
  const int in = OpenAt(folder, replacement.target, O_RDONLY | O_NONBLOCK);
  if (in < 0) {
    return errno;
  }
  struct stat st {};
  int checked = ::fstat(in, &st) != 0 ? errno : 0;
  if (checked == 0) {
    // (The mark set on it a moment ago moved its change time.)
    FileStamp now = StampOf(st);
    now.changed = replacement.stamp.changed;
    checked = now == replacement.stamp ? 0 : ChangedError;
  }
  if (checked != 0) {
    ::close(in);
    return checked;
  }
  const int out = OpenAt(folder, backup, O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  gBackupActive = 1;
  std::array<unsigned char, 1 << 16> buffer{};
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      break;
    }
    error = WriteAllTo(out, std::span(buffer.data(), static_cast<std::size_t>(n)));
    if (error != 0) {
      break;
    }
  }
  if (error == 0) {
    error = CopyAttributes(in, out, replacement.label);
  }
  if (error == 0) {
    SetMark(out, replacement.target, backup);
  }
  // The backup is the original: its times too.
  const std::array<struct timespec, 2> times = {st.st_atim, st.st_mtim};
  if (error == 0 && ::futimens(out, times.data()) != 0) {
    error = errno;
  }
  if (error == 0 && ::fsync(out) != 0) {
    error = errno;
  }
  if (::close(out) != 0 && error == 0) {
    error = errno;
  }
  ::close(in);
  return error;
}

// Gives the written file the set-id bits it was given before its writes cleared them; the other
// bits stay as they are (with an ACL, the group bits are its mask). 0 or an error number.
int RestoreSetIdBits(int fd, unsigned bits) {
  struct stat st {};
  if (bits == 0) {
    return 0;
  }
  if (::fstat(fd, &st) != 0) {
    return errno;
  }
  if ((st.st_mode & bits) == bits) {
    return 0;
  }
  return ::fchmod(fd, (st.st_mode & 0777) | bits) == 0 ? 0 : errno;
}

// Is the name in the folder still the file as it was read?
int CheckUnchanged(int folder, const std::string& name, const FileStamp& stamp, bool withChange) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ChangedError : errno;
  }
  FileStamp now = StampOf(st);
  if (!withChange) {
    now.changed = stamp.changed;
  }
  return S_ISREG(st.st_mode) && now == stamp ? 0 : ChangedError;
}

// A second name for the original beside it; a copy where the file system has no hard links.
// Called with the signals held.
int MakeBackup(Replacement& replacement, const std::string& backup) {
  const int folder = Descriptor(replacement.folder);
  CopyName(gBackup, backup);
  if (::linkat(folder, replacement.target.c_str(), folder, backup.c_str(), 0) == 0) {
    gBackupActive = 1;
    // The link was made by name: it must be the file read, and that file still unchanged (its
    // change time moved with the link).
    struct stat st {};
    if (::fstatat(folder, backup.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno;
    }
    FileStamp linked = StampOf(st);
    linked.changed = replacement.stamp.changed;
    return linked == replacement.stamp ? 0 : ChangedError;
  }
  if (errno == EEXIST) {
    return EEXIST;
  }
  return CopyBackup(replacement, backup);
}

// Marks the original as the backup's file before the link is made, so that a backup left by a
// run killed after the link is known by its mark (the new file, made before, never has it).
// The original's descriptor, for taking the mark off again should the replace fail; -1 where the
// file system keeps no user attributes or the process may not set one.
int MarkOriginal(const Replacement& replacement, const std::string& backup) {
  const int fd = OpenAt(Descriptor(replacement.folder), replacement.target, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || StampOf(st) != replacement.stamp ||
      !SetMark(fd, replacement.target, backup)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes a name made here; a failure is tried again, as the file would otherwise stay.
void RemoveMade(int folder, const std::string& name, std::string& leftover) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) {
      return;
    }
  }
  leftover = name;
}

// Whether the process holds a capability (effective); where capabilities cannot be asked, root
// holds them all.
bool HasCapability([[maybe_unused]] int capability) {
#ifdef __linux__
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
  if (::syscall(SYS_capget, &header, data.data()) == 0) {
    const auto index = static_cast<std::size_t>(capability) / 32;
    return (data.at(index).effective & (1U << (static_cast<unsigned>(capability) % 32))) != 0;
  }
#endif
  return ::geteuid() == 0;
}

struct Protection {
  bool immutable = false;
  bool appendOnly = false;
};

// The immutable and append-only flags of an open file or folder; none where the file system
// keeps no such flags (or the descriptor cannot be asked).
Protection ProtectionOf(int fd) {
  Protection protection;
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    protection.immutable = (static_cast<unsigned>(flags) & FS_IMMUTABLE_FL) != 0;
    protection.appendOnly = (static_cast<unsigned>(flags) & FS_APPEND_FL) != 0;
  }
#elif defined(UF_IMMUTABLE)
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    protection.immutable = (st.st_flags & (UF_IMMUTABLE | SF_IMMUTABLE)) != 0;
    protection.appendOnly = (st.st_flags & (UF_APPEND | SF_APPEND)) != 0;
  }
#else
  static_cast<void>(fd);
#endif
  return protection;
}

// Whether a security module that labels files by this attribute runs: a new file then gets its
// label as it is made, as a rule the one the original beside it has.
bool LabelledBySecurityModule(std::string_view name) {
  struct stat st {};
  if (name == "security.selinux") {
    return ::stat("/sys/fs/selinux/enforce", &st) == 0;
  }
  if (Begins(name, "security.SMACK64")) {
    return ::stat("/sys/fs/smackfs", &st) == 0;
  }
  return false;
}

// For a dry run, which makes no file to try on: whether each security attribute could be set,
// by the rules of the kernel's privileges (trusted.* and security.* need CAP_SYS_ADMIN, unless a
// security module labels the new file itself). 0, LabelError naming it in `label`, or an error.
int PredictLabels(int from, std::string& label) {
  std::vector<char> names;
  if (const int error = AttributeNames(from, names); error != 0) {
    return error;
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    const Carry carry = CarryOf(name);
    const bool settable =
        carry != Carry::Refuse && (carry != Carry::Security || Begins(name, "system.") ||
                                   LabelledBySecurityModule(name) || HasCapability(CAP_SYS_ADMIN));
    if (!settable) {
      label = name;
      return LabelError;
    }
  }
  return 0;
}

}  // namespace

std::uint64_t NamesOf(const OpenedInput& input) {
  struct stat st {};
  return ::fstat(Descriptor(input.file), &st) == 0 ? static_cast<std::uint64_t>(st.st_nlink) : 1;
}

void Restamp(OpenedInput& input) {
  struct stat st {};
  if (::fstat(Descriptor(input.file), &st) == 0) {
    input.stamp = StampOf(st);
  }
}

void CloseInput(OpenedInput& input) {
  if (input.file.native >= 0) {
    ::close(Descriptor(input.file));
    input.file = File{};
  }
  if (input.folder.native >= 0) {
    ::close(Descriptor(input.folder));
    input.folder = File{};
  }
}

int BeginReplacement(const OpenedInput& input, std::string_view shownName, bool dryRun,
                     Replacement& replacement) {
  const int folder = Descriptor(input.folder);
  replacement.folder = input.folder;
  replacement.target = input.name;
  replacement.shownName = std::string(shownName);
  replacement.stamp = input.stamp;
  replacement.dryRun = dryRun;
  if (dryRun) {
    if (::faccessat(folder, ".", W_OK, AT_EACCESS) != 0) {
      return errno;
    }
    return PredictLabels(Descriptor(input.file), replacement.label);
  }
  for (unsigned attempt = 0;; ++attempt) {
    std::string temporary = TemporaryName(input.name, RandomPart(attempt));
    SignalsBlocked blocked;
    const int fd = OpenAt(folder, temporary, O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) {
        continue;
      }
      return errno;
    }
    Register(folder, temporary, replacement.shownName);
    // The owner first: changing it may clear the set-id bits that the mode then restores.
    int error = 0;
    try {
      error = CopyAttributes(Descriptor(input.file), fd, replacement.label);
    } catch (...) {
      // Out of memory for the attributes: nothing made is left behind the fault.
      ::close(fd);
      RemoveMade(folder, temporary, replacement.leftover);
      gTemporaryActive = 0;
      throw;
    }
    if (error != 0) {
      ::close(fd);
      RemoveMade(folder, temporary, replacement.leftover);
      gTemporaryActive = 0;
      return error;
    }
    struct stat made {};
    ::fstat(fd, &made);
    replacement.made = StampOf(made);
    replacement.setIdBits = made.st_mode & (S_ISUID | S_ISGID);
    replacement.file = File{fd};
    replacement.temporary = std::move(temporary);
    return 0;
  }
}

int WriteReplacement(const Replacement& replacement, std::span<const unsigned char> bytes) {
  return WriteAllTo(Descriptor(replacement.file), bytes);
}

int CommitReplacement(Replacement& replacement, std::string_view backupName) {
  const int folder = Descriptor(replacement.folder);
  const std::string backup(backupName);
  if (replacement.dryRun) {
    return CheckUnchanged(folder, replacement.target, replacement.stamp, true);
  }
  int error = 0;
  // Closed already when the file system was flushed after it.
  if (replacement.file.native >= 0) {
    const int fd = Descriptor(replacement.file);
    error = RestoreSetIdBits(fd, replacement.setIdBits);
    // The data before the rename, always: a rename made durable first could leave the name on a
    // file whose data never reached the disk.
    if (error == 0 && replacement.flush != Flush::None && ::fsync(fd) != 0) {
      error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
      error = errno;
    }
    replacement.file = File{};
  }
  if (error == 0) {
    error = CheckUnchanged(folder, replacement.target, replacement.stamp, true);
  }
  HoldSignals();
  bool backedUp = false;
  int marked = -1;
  struct stat kept {};
  // A backup kept from an interrupted run must still be there; else one is made as usual.
  const bool keep = replacement.backupKept &&
                    ::fstatat(folder, backup.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(kept.st_mode);
  if (error == 0 && !backup.empty() && !keep) {
    marked = MarkOriginal(replacement, backup);
    error = MakeBackup(replacement, backup);
    backedUp = gBackupActive != 0;
    if (error == 0) {
      error = CheckUnchanged(folder, replacement.target, replacement.stamp, false);
    }
  }
  if (error == 0 &&
      ::renameat(folder, replacement.temporary.c_str(), folder, replacement.target.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    RemoveMade(folder, replacement.temporary, replacement.leftover);
    if (backedUp) {
      RemoveMade(folder, backup, replacement.leftover);
    }
    if (marked >= 0) {
      ::fremovexattr(marked, kMarkAttribute);
      ::close(marked);
    }
    // A signal held till now still says, truly, that the file is left as it was.
    gBackupActive = 0;
    ReleaseSignals();
    Unregister();
    return error;
  }
  gTemporaryActive = 0;
  gBackupActive = 0;
  gConvertedActive = 1;
  if (marked >= 0) {
    ::close(marked);
  }
  if (replacement.flush == Flush::Each) {
    ::fsync(folder);
  }
  return 0;
}

int FlushFolder(File folder) {
  return ::fsync(Descriptor(folder)) == 0 ? 0 : errno;
}

bool FileSystemFlushSupported() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}

int CloseReplacement(Replacement& replacement) {
  const int fd = Descriptor(replacement.file);
  int error = RestoreSetIdBits(fd, replacement.setIdBits);
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  replacement.file = File{};
  return error;
}

int FlushFileSystem(File folder) {
#ifdef __linux__
  return ::syncfs(Descriptor(folder)) == 0 ? 0 : errno;
#else
  return FlushFolder(folder);
#endif
}

void AbandonReplacement(Replacement& replacement) {
  if (replacement.dryRun) {
    return;
  }
  if (replacement.file.native >= 0) {
    ::close(Descriptor(replacement.file));
    replacement.file = File{};
  }
  RemoveMade(Descriptor(replacement.folder), replacement.temporary, replacement.leftover);
  replacement.temporary.clear();  // nothing more to abandon
  Unregister();
}

void ReleaseSignals() {
  if (gHeld) {
    gHeld = false;
    ::sigprocmask(SIG_SETMASK, &gHeldMask, nullptr);
  }
  SignalsBlocked blocked;
  gConvertedActive = 0;
}

bool NameExistsBeside(const OpenedInput& input, std::string_view name) {
  struct stat st {};
  return ::fstatat(Descriptor(input.folder), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
         0;
}

std::optional<BackupMark> MarkOf(const OpenedInput& input) {
  std::vector<char> value;
  if (ReadAttribute(Descriptor(input.file), kMarkAttribute, value) != 0) {
    return std::nullopt;
  }
  const std::string_view text(value.data(), value.size());
  const auto slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) {
    return std::nullopt;
  }
  return BackupMark{std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}

File OpenBeside(const OpenedInput& input, std::string_view name) {
  const int fd = OpenAt(Descriptor(input.folder), std::string(name), O_RDONLY | O_NONBLOCK);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return File{};
  }
  return File{fd};
}

bool SameFileBeside(const OpenedInput& input, std::string_view name) {
  struct stat st {};
  return ::fstatat(Descriptor(input.folder), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
             0 &&
         S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == input.stamp.device &&
         static_cast<std::uint64_t>(st.st_ino) == input.stamp.inode;
}

bool OwnedAlike(File original, File copy) {
  struct stat one {};
  struct stat other {};
  return ::fstat(Descriptor(original), &one) == 0 && ::fstat(Descriptor(copy), &other) == 0 &&
         (other.st_uid == one.st_uid || other.st_uid == ::geteuid());
}

bool MayRewrite(const OpenedInput& input) {
  struct stat st {};
  if (::fstat(Descriptor(input.file), &st) != 0 || st.st_uid == ::geteuid()) {
    return true;
  }
  return ::faccessat(Descriptor(input.folder), input.name.c_str(), W_OK, AT_EACCESS) == 0 ||
         errno != EACCES;
}

Obstacle ReplaceObstacle(const OpenedInput& input, std::string_view backupName) {
  const int folder = Descriptor(input.folder);
  const int fd = Descriptor(input.file);
  struct stat file {};
  struct stat holder {};
  if (::fstat(fd, &file) == 0 && ::fstat(folder, &holder) == 0 && (holder.st_mode & S_ISVTX) != 0 &&
      file.st_uid != ::geteuid() && holder.st_uid != ::geteuid() && !HasCapability(CAP_FOWNER)) {
    // Only the file's owner, the folder's owner or a holder of CAP_FOWNER may rename over it.
    return Obstacle::StickyFolder;
  }
  const Protection own = ProtectionOf(fd);
  if (own.immutable) {
    return Obstacle::Immutable;
  }
  if (own.appendOnly) {
    return Obstacle::AppendOnly;
  }
  const Protection folders = ProtectionOf(folder);
  if (folders.immutable) {
    return Obstacle::FolderImmutable;
  }
  if (folders.appendOnly) {
    return Obstacle::FolderAppendOnly;
  }
  if (!backupName.empty()) {
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
    if (backupName.size() > limit) {
      return Obstacle::BackupNameTooLong;
    }
  }
  return Obstacle::None;
}

void InstallReplacementCleanup() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kCleanupSignals) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    // A signal the caller ignores (a background job's Ctrl-C) stays ignored.
    if (old.sa_handler != SIG_IGN) {
      ::sigaction(sig, &action, nullptr);
    }
  }
  // Past a file size limit, writes fail with EFBIG rather than the process being killed.
  static_cast<void>(::signal(SIGXFSZ, SIG_IGN));
}

std::string ErrorText(int error) {
  if (error == ShortWriteError) {
    error = ENOSPC;
  }
  if (error == ChangedError) {
    return "changed while it was converted";
  }
  if (error == LabelError) {
    return "cannot keep its security label";
  }
  return std::generic_category().message(error);
}

}  // namespace korvane::platform
