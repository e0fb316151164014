// POSIX backend of the file services.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "file_services.h"

namespace korvane::platform {
namespace {

int Descriptor(File file) {
  return static_cast<int>(file.native);
}

File FromDescriptor(int fd) {
  return File{fd};
}

bool IsStandardStream(File file) {
  return file.native >= 0 && file.native <= 2;
}

extern "C" void OnBreak(int /*signal*/) {
  _exit(255);
}

// Opens the name and keeps the descriptor only when its file type passes `accept`.
std::optional<File> OpenChecked(std::string_view name, int flags, bool (*accept)(mode_t)) {
  const std::string path(name);
  int fd = -1;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !accept(status.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  return FromDescriptor(fd);
}

// A change of owner or group the process is not allowed to make, or an id the file system or
// user namespace cannot hold.
bool IsRefusal(int error) {
  return error == EPERM || error == EINVAL;
}

// The access ACL is one extended attribute whose bytes the kernel reads and writes as they are;
// the mode bits alone stand for the file's permissions when it has none (ENODATA) or its file
// system keeps none (ENOTSUP). 0 on success, else the error number.
int CopyAccessAcl(int from, int to) {
  constexpr const char* AccessAcl = "system.posix_acl_access";
  std::array<char, 4096> small{};
  std::vector<char> large;
  std::span<char> value(small);
  for (;;) {
    const ssize_t size = fgetxattr(from, AccessAcl, value.data(), value.size());
    if (size >= 0) {
      return fsetxattr(to, AccessAcl, value.data(), static_cast<std::size_t>(size), 0) == 0 ? 0
                                                                                            : errno;
    }
    if (errno == ENODATA || errno == ENOTSUP) {
      return 0;
    }
    if (errno != ERANGE) {
      return errno;
    }
    const ssize_t needed = fgetxattr(from, AccessAcl, nullptr, 0);
    if (needed < 0) {
      return errno;
    }
    large.resize(static_cast<std::size_t>(needed) + 1);
    value = large;
  }
}

bool IsNotDirectory(mode_t mode) {
  return !S_ISDIR(mode);
}

bool IsRegular(mode_t mode) {
  return S_ISREG(mode);
}

}  // namespace

std::optional<File> OpenFile(std::string_view name) {
  return OpenChecked(name, O_RDONLY, IsNotDirectory);
}

std::optional<File> OpenRegularFile(std::string_view name, Access access) {
  // Non-blocking, so that opening a FIFO cannot wait before its type is seen. Only regular files
  // are kept, and they ignore O_NONBLOCK, so it stays set: no calls to clear it.
  const int flags = access == Access::ReadOnly ? O_RDONLY : O_RDWR;
  return OpenChecked(name, flags | O_NONBLOCK, IsRegular);
}

std::optional<File> CreateNewFileLike(std::string_view name, File /*like*/) {
  const std::string path(name);
  int fd = -1;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return std::nullopt;
  }
  return FromDescriptor(fd);
}

int FinishNewFileLike(File created, File like) {
  const int fd = Descriptor(created);
  struct stat original {};
  if (fstat(Descriptor(like), &original) != 0) {
    return errno;
  }
  // Owner and group where allowed, else the group alone (a member may give a file its group),
  // else as created. Only a refusal is passed over; any other failure is reported.
  if (fchown(fd, original.st_uid, original.st_gid) != 0) {
    if (!IsRefusal(errno)) {
      return errno;
    }
    if (fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0 && !IsRefusal(errno)) {
      return errno;
    }
  }
  struct stat now {};
  if (fstat(fd, &now) != 0) {
    return errno;
  }
  mode_t mode = original.st_mode & 07777;
  if (now.st_uid != original.st_uid || now.st_gid != original.st_gid) {
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  if (fchmod(fd, mode) != 0) {
    return errno;
  }
  return CopyAccessAcl(Descriptor(like), fd);
}

bool IsSameRegularFile(File a, File b) {
  struct stat first {};
  struct stat second {};
  return fstat(Descriptor(a), &first) == 0 && fstat(Descriptor(b), &second) == 0 &&
         S_ISREG(first.st_mode) && S_ISREG(second.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

File StandardInput() {
  return FromDescriptor(STDIN_FILENO);
}
File StandardOutput() {
  return FromDescriptor(STDOUT_FILENO);
}
File StandardError() {
  return FromDescriptor(STDERR_FILENO);
}

ReadResult ReadBlock(File file, std::span<unsigned char> buffer) {
  for (;;) {
    const ssize_t n = read(Descriptor(file), buffer.data(), buffer.size());
    if (n >= 0) {
      return {static_cast<std::size_t>(n), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

int WriteAll(File file, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(Descriptor(file), bytes.data(), bytes.size());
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

std::optional<RegularExtent> RegularFileExtent(File file) {
  struct stat status {};
  if (fstat(Descriptor(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  const off_t position = lseek(Descriptor(file), 0, SEEK_CUR);
  if (position < 0 || status.st_size < 0) {
    return std::nullopt;
  }
  return RegularExtent{static_cast<std::uint64_t>(position),
                       static_cast<std::uint64_t>(status.st_size)};
}

ReadResult ReadAt(File file, std::uint64_t offset, std::span<unsigned char> buffer) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return {0, EOVERFLOW};
  }
  for (;;) {
    const ssize_t n =
        pread(Descriptor(file), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) {
      return {static_cast<std::size_t>(n), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

int WriteAllAt(File file, std::uint64_t offset, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
      return EOVERFLOW;
    }
    const ssize_t n =
        pwrite(Descriptor(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    } else if (n == 0 || errno == ENOSPC) {
      return ShortWriteError;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

unsigned ProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<unsigned>(count) : 1U;
}

unsigned OpenFileBudget() {
  // Beyond this no run needs more; an unlimited hard limit is not a soft limit every system takes.
  constexpr rlim_t kEnough = 1U << 16U;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return 256;
  }
  const rlim_t wanted =
      limit.rlim_max == RLIM_INFINITY ? kEnough : std::min(limit.rlim_max, kEnough);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    struct rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      limit = raised;
    }
  }
  return limit.rlim_cur == RLIM_INFINITY ? static_cast<unsigned>(kEnough)
                                         : static_cast<unsigned>(std::min(limit.rlim_cur, kEnough));
}

int SeekTo(File file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return EOVERFLOW;
  }
  return lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int CloseFile(File file) {
  if (IsStandardStream(file)) {
    return 0;
  }
  // The descriptor is gone even when close reports EINTR; retrying could close another file.
  return close(Descriptor(file)) != 0 && errno != EINTR ? errno : 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  const std::string from(oldName);
  const std::string to(newName);
#if KORVANE_HAVE_RENAMEAT2
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return false;
  }
#endif
  // The system or the file system cannot rename without replacing: a hard link fails when the
  // name exists.
  if (link(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  if (unlink(from.c_str()) != 0) {
    unlink(to.c_str());
    return false;
  }
  return true;
}

char CurrentDrive() {
  return 'C';
}

std::string CurrentDirectory(char /*drive*/) {
  std::string directory(256, '\0');
  while (getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) {
      return {};
    }
    directory.resize(directory.size() * 2);
  }
  directory.resize(directory.find('\0'));
  const std::size_t start = directory.find_first_not_of('/');
  return start == std::string::npos ? std::string() : directory.substr(start);
}

void ReserveStandardStreams() {
  constexpr std::array<int, 3> kOpposite = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // The lowest free number: this one, as those below it are open.
      const int placeholder = open("/dev/null", kOpposite[static_cast<std::size_t>(fd)]);
      if (placeholder != fd) {
        _exit(126);
      }
    }
  }
}

void StartProcess() {
  ReserveStandardStreams();
  // Past a file-size limit the write itself must fail (EFBIG) and be reported, instead of the
  // signal ending the process silently and losing the console lines not yet written.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  // A break that the parent set to be ignored (a background job) stays ignored.
  struct sigaction previous {};
  if (sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void ExitProcess(int status) {
  std::exit(status);
}

}  // namespace korvane::platform
