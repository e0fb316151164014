#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "replace_file.h"

namespace korvane::platform {
namespace {

// The one temporary file in progress, for the signal handler: a handler can reach nothing else,
// so these are the program's only mutable globals. The names are written only while the signals
// are blocked.
volatile std::sig_atomic_t gTemporaryActive = 0;
std::array<char, PATH_MAX + 64> gTemporary{};
std::array<char, PATH_MAX + 64> gTarget{};

constexpr std::array<int, 4> kCleanupSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) {
      sigaddset(&set, sig);
    }
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

void CopyName(std::array<char, PATH_MAX + 64>& into, std::string_view name) {
  const std::size_t n = std::min(name.size(), into.size() - 1);
  std::memcpy(into.data(), name.data(), n);
  into[n] = '\0';
}

void WriteText(const char* text) {
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

void OnSignal(int sig) {
  if (gTemporaryActive != 0) {
    ::unlink(gTemporary.data());
    WriteText("korvane: ");
    WriteText(gTarget.data());
    WriteText(": interrupted, the file is left as it was\n");
  }
  static_cast<void>(::signal(sig, SIG_DFL));
  static_cast<void>(::raise(sig));
}

void Register(const std::string& temporary, const std::string& target) {
  SignalsBlocked blocked;
  CopyName(gTemporary, temporary);
  CopyName(gTarget, target);
  gTemporaryActive = 1;
}

void Unregister() {
  SignalsBlocked blocked;
  gTemporaryActive = 0;
}

int Descriptor(File file) {
  return static_cast<int>(file.native);
}

int WriteAllTo(int fd, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    } else if (n == 0) {
      return ENOSPC;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// A second name for the original; a copy where the file system has no hard links.
int MakeBackup(const std::string& target, const std::string& backup) {
  if (::link(target.c_str(), backup.c_str()) == 0) {
    return 0;
  }
  if (errno == EEXIST) {
    return EEXIST;
  }
  const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    return errno;
  }
  struct stat st {};
  ::fstat(in, &st);
  const int out =
      ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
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
  if (error == 0 && ::fsync(out) != 0) {
    error = errno;
  }
  if (::close(out) != 0 && error == 0) {
    error = errno;
  }
  ::close(in);
  if (error != 0) {
    ::unlink(backup.c_str());
  }
  return error;
}

void SyncFolderOf(const std::string& name) {
  const auto slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

OpenedInput OpenInput(std::string_view name) {
  OpenedInput input;
  const std::string path(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    input.error = errno;
    return input;
  }
  if (S_ISDIR(st.st_mode)) {
    input.isDirectory = true;
    return input;
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    input.error = errno;
    return input;
  }
  ::fstat(fd, &st);
  input.file = File{fd};
  input.isRegular = S_ISREG(st.st_mode);
  input.size = static_cast<std::uint64_t>(st.st_size);
  return input;
}

int BeginReplacement(std::string_view name, Replacement& replacement) {
  std::string target(name);
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    return errno;
  }
  if (S_ISLNK(st.st_mode)) {
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (resolved == nullptr) {
      return errno;
    }
    target = resolved;
    std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc)
    if (::stat(target.c_str(), &st) != 0) {
      return errno;
    }
  }
  if (!S_ISREG(st.st_mode)) {
    return EINVAL;
  }
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "." + base + ".korvane-XXXXXX";

  SignalsBlocked blocked;
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  Register(temporary, std::string(name));
  // The owner first: changing it may clear the set-id bits that the mode then restores.
  if ((::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) ||
      ::fchmod(fd, st.st_mode & 07777) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    Unregister();
    return e;
  }
  replacement.file = File{fd};
  replacement.target = std::move(target);
  replacement.temporary = std::move(temporary);
  return 0;
}

int WriteReplacement(const Replacement& replacement, std::span<const unsigned char> bytes) {
  return WriteAllTo(Descriptor(replacement.file), bytes);
}

int CommitReplacement(Replacement& replacement, std::string_view backupName) {
  const int fd = Descriptor(replacement.file);
  int error = ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  replacement.file = File{};
  const std::string backup(backupName);
  bool backedUp = false;
  if (error == 0 && !backup.empty()) {
    error = MakeBackup(replacement.target, backup);
    backedUp = error == 0;
  }
  if (error == 0 && ::rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(replacement.temporary.c_str());
    if (backedUp) {
      ::unlink(backup.c_str());
    }
  } else {
    SyncFolderOf(replacement.target);
  }
  Unregister();
  return error;
}

void AbandonReplacement(Replacement& replacement) {
  if (replacement.file.native >= 0) {
    ::close(Descriptor(replacement.file));
    replacement.file = File{};
  }
  ::unlink(replacement.temporary.c_str());
  Unregister();
}

bool NameExists(std::string_view name) {
  struct stat st {};
  return ::lstat(std::string(name).c_str(), &st) == 0;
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
  return std::generic_category().message(error);
}

}  // namespace korvane::platform
