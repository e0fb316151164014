/* A preload library that makes the POSIX calls of a program fail, one chosen call or at random,
 * so that the real binary meets the faults a disk, a file system or a race can bring.
 *
 *   KORVANE_FAULT_CALL=NAME      fail calls to NAME (the functions below by name, pthread_create
 *                            among them; fcntl only as
 *                            "fcntl_getfl" for F_GETFL and "fcntl_setfl" for F_SETFL), or to
 *                            any of several names separated by commas
 *   KORVANE_FAULT_NTH=K          only the K-th such call, counted from 0 (default: every one)
 *   KORVANE_FAULT_ERRNO=E        the error number (default EIO)
 *   KORVANE_FAULT_SEED=S         or: random faults drawn from seed S on every call below
 *   KORVANE_FAULT_RATE=P         with probability P per thousand (default 20)
 *   KORVANE_FAULT_LOG=PATH       one line per injected fault is appended there
 *
 * A random fault is an error the call can really return, a short count for read and write, or
 * EINTR; close closes the descriptor before it reports its error, as Linux does.
 *
 * A race made certain: before the K-th call to NAME the program pauses while a shell command
 * runs (in its working directory, without this library), as another user or program would act at
 * that moment; then the call goes on.
 *
 *   KORVANE_PAUSE_CALL=NAME      pause before calls to NAME (as above)
 *   KORVANE_PAUSE_NTH=K          before the K-th such call, counted from 0 (default 0)
 *   KORVANE_PAUSE_RUN=COMMAND    the command, run once by /bin/sh
 *
 * A program on several threads may call in from any of them: the setup is done once, the counts
 * and the random state are taken atomically, so each call is counted once and a fault falls on
 * one call. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

enum { Every = -1 };

static pthread_once_t configured = PTHREAD_ONCE_INIT;
static const char* chosen_call;
static long chosen_nth = Every;
static long chosen_count;
static int chosen_errno = EIO;
static int random_faults;
static uint64_t random_state;
static unsigned rate_per_mille = 20;
static const char* log_path;
static const char* pause_call;
static long pause_nth;
static long pause_count;
static const char* pause_command;

static ssize_t (*log_write)(int, const void*, size_t);
static int (*log_close)(int);
static int (*log_open)(const char*, int, ...);

static void ConfigureOnce(void) {
  log_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  log_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  log_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  chosen_call = getenv("KORVANE_FAULT_CALL");
  const char* text = getenv("KORVANE_FAULT_NTH");
  if (text != NULL) {
    chosen_nth = strtol(text, NULL, 10);
  }
  text = getenv("KORVANE_FAULT_ERRNO");
  if (text != NULL) {
    chosen_errno = (int)strtol(text, NULL, 10);
  }
  text = getenv("KORVANE_FAULT_SEED");
  if (text != NULL) {
    random_faults = 1;
    /* Seeds far apart in the generator's sequence, so that runs of nearby seeds differ. */
    random_state = strtoull(text, NULL, 10) * 0xD1B54A32D192ED03ULL;
  }
  text = getenv("KORVANE_FAULT_RATE");
  if (text != NULL) {
    rate_per_mille = (unsigned)strtoul(text, NULL, 10);
  }
  log_path = getenv("KORVANE_FAULT_LOG");
  pause_call = getenv("KORVANE_PAUSE_CALL");
  text = getenv("KORVANE_PAUSE_NTH");
  if (text != NULL) {
    pause_nth = strtol(text, NULL, 10);
  }
  pause_command = getenv("KORVANE_PAUSE_RUN");
}

static void Configure(void) {
  pthread_once(&configured, ConfigureOnce);
}

/* Is the call one of the names of a comma-separated list? */
static int Listed(const char* list, const char* call) {
  const size_t length = strlen(call);
  for (const char* at = list; *at != '\0';) {
    const char* end = strchr(at, ',');
    const size_t size = end == NULL ? strlen(at) : (size_t)(end - at);
    if (size == length && strncmp(at, call, length) == 0) {
      return 1;
    }
    if (end == NULL) {
      break;
    }
    at = end + 1;
  }
  return 0;
}

/* Runs the step of a paused call once; the step's own processes run without this library. */
static void MaybePause(const char* call) {
  if (pause_call == NULL || pause_command == NULL || strcmp(pause_call, call) != 0) {
    return;
  }
  if (__atomic_fetch_add(&pause_count, 1, __ATOMIC_RELAXED) != pause_nth) {
    return;
  }
  const int saved = errno;
  /* Not system(), which ignores SIGINT while it waits: a step may interrupt the program. */
  const pid_t child = fork();
  if (child == 0) {
    unsetenv("LD_PRELOAD");
    execl("/bin/sh", "sh", "-c", pause_command, (char*)NULL);
    _exit(127);
  }
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  errno = saved;
}

static uint64_t NextRandom(void) {
  /* splitmix64 */
  uint64_t z = __atomic_add_fetch(&random_state, 0x9E3779B97F4A7C15ULL, __ATOMIC_RELAXED);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

static void Log(const char* call, const char* what) {
  if (log_path == NULL) {
    return;
  }
  const int saved = errno;
  char line[128];
  const int n = snprintf(line, sizeof line, "%s %s\n", call, what);
  const int fd = log_open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (log_write(fd, line, (size_t)n) < 0) {
      /* the log is for the checker's counts only */
    }
    log_close(fd);
  }
  errno = saved;
}

/* The kinds of fault a call can meet: 0 none, else an index into that call's error list (1 on),
 * or FaultShort for a short transfer. */
enum { FaultNone = 0, FaultShort = 1000 };

/* Decides whether this call fails. `errors` is the call's list of real error numbers, ending in
 * 0; `can_be_short` lets read and write return fewer bytes. Returns 0 (no fault), an error
 * number, or FaultShort. */
static int Decide(const char* call, const int* errors, int can_be_short) {
  Configure();
  MaybePause(call);
  if (chosen_call != NULL) {
    if (!Listed(chosen_call, call)) {
      return 0;
    }
    const long nth = __atomic_fetch_add(&chosen_count, 1, __ATOMIC_RELAXED);
    if (chosen_nth != Every && nth != chosen_nth) {
      return 0;
    }
    Log(call, strerror(chosen_errno));
    return chosen_errno;
  }
  if (!random_faults || NextRandom() % 1000 >= rate_per_mille) {
    return 0;
  }
  int count = 0;
  while (errors[count] != 0) {
    ++count;
  }
  const int choices = count + (can_be_short ? 1 : 0);
  const int pick = (int)(NextRandom() % (uint64_t)choices);
  if (pick == count) {
    Log(call, "short");
    return FaultShort;
  }
  Log(call, strerror(errors[pick]));
  return errors[pick];
}

/* The next definition of the call, the C library's own, as declared in its header. A name pasted
 * into an identifier cannot be parenthesised. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define REAL(name)                                                                     \
  static __typeof__(&name) resolved_##name;                                            \
  __typeof__(&name) real_##name = __atomic_load_n(&resolved_##name, __ATOMIC_ACQUIRE); \
  if (real_##name == NULL) {                                                           \
    real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name);                          \
    __atomic_store_n(&resolved_##name, real_##name, __ATOMIC_RELEASE);                 \
  }
/* NOLINTEND(bugprone-macro-parentheses) */

static const int OpenErrors[] = {EACCES, EIO, EINTR, ENOENT, EMFILE, ENOSPC, EDQUOT, 0};
static const int ReadErrors[] = {EIO, EINTR, 0};
static const int WriteErrors[] = {EIO, EINTR, ENOSPC, EDQUOT, EFBIG, 0};
static const int SeekErrors[] = {EIO, EINVAL, 0};
static const int CloseErrors[] = {EIO, EINTR, ENOSPC, 0};
static const int FcntlErrors[] = {EBADF, EIO, 0};
static const int StatErrors[] = {EIO, EOVERFLOW, 0};
static const int RenameErrors[] = {EIO, EINVAL, ENOSPC, EACCES, EXDEV, EBUSY, 0};
static const int LinkErrors[] = {EIO, ENOSPC, EPERM, EMLINK, 0};
static const int UnlinkErrors[] = {EIO, EPERM, EBUSY, 0};
static const int OwnerErrors[] = {EPERM, EIO, EINVAL, 0};
static const int ModeErrors[] = {EIO, EPERM, 0};
static const int GetAttributeErrors[] = {EIO, ENOMEM, 0};
static const int SetAttributeErrors[] = {EIO, ENOSPC, EDQUOT, ENOTSUP, 0};
static const int CwdErrors[] = {EACCES, ENOENT, 0};
static const int SyncErrors[] = {EIO, ENOSPC, EDQUOT, 0};
static const int ListAttributeErrors[] = {EIO, ENOMEM, 0};

static int OpenWith(const char* name, const char* path, int flags, mode_t mode) {
  const int fault = Decide(name, OpenErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  typedef int (*Open)(const char*, int, ...);
  static Open real_open;
  static Open real_open64;
  if (real_open == NULL) {
    real_open = (Open)dlsym(RTLD_NEXT, "open");
    real_open64 = (Open)dlsym(RTLD_NEXT, "open64");
  }
  return (strcmp(name, "open64") == 0 ? real_open64 : real_open)(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = (mode_t)va_arg(arguments, int);
    va_end(arguments);
  }
  return OpenWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = (mode_t)va_arg(arguments, int);
    va_end(arguments);
  }
  return OpenWith("open64", path, flags, mode);
}

static ssize_t Transfer(const char* name, const int* errors, size_t* count) {
  const int fault = Decide(name, errors, *count > 1);
  if (fault == FaultShort) {
    *count = 1 + (size_t)(NextRandom() % (*count - 1));
    return 0;
  }
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return 0;
}

ssize_t read(int fd, void* buffer, size_t count) {
  REAL(read);
  if (Transfer("read", ReadErrors, &count) < 0) {
    return -1;
  }
  return real_read(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  REAL(write);
  if (Transfer("write", WriteErrors, &count) < 0) {
    return -1;
  }
  return real_write(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  REAL(pread);
  if (Transfer("pread", ReadErrors, &count) < 0) {
    return -1;
  }
  return real_pread(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  REAL(pread64);
  if (Transfer("pread64", ReadErrors, &count) < 0) {
    return -1;
  }
  return real_pread64(fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  REAL(pwrite);
  if (Transfer("pwrite", WriteErrors, &count) < 0) {
    return -1;
  }
  return real_pwrite(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  REAL(pwrite64);
  if (Transfer("pwrite64", WriteErrors, &count) < 0) {
    return -1;
  }
  return real_pwrite64(fd, buffer, count, offset);
}

static off_t SeekWith(const char* name, int fd, off_t offset, int whence) {
  const int fault = Decide(name, SeekErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  typedef off_t (*Seek)(int, off_t, int);
  Seek real = (Seek)dlsym(RTLD_NEXT, name);
  return real(fd, offset, whence);
}

off_t lseek(int fd, off_t offset, int whence) {
  return SeekWith("lseek", fd, offset, whence);
}

off_t lseek64(int fd, off_t offset, int whence) {
  return SeekWith("lseek64", fd, offset, whence);
}

int close(int fd) {
  REAL(close);
  const int fault = Decide("close", CloseErrors, 0);
  const int result = real_close(fd);
  if (fault != 0 && result == 0) {
    errno = fault;
    return -1;
  }
  return result;
}

static int FcntlWith(const char* name, int fd, int command, long argument) {
  /* Only the file-status flags: F_GETFD on a standard stream is how a closed one is told. */
  const char* kind = command == F_GETFL ? "fcntl_getfl" : command == F_SETFL ? "fcntl_setfl" : NULL;
  const int fault = kind == NULL ? 0 : Decide(kind, FcntlErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  typedef int (*Fcntl)(int, int, ...);
  Fcntl real = (Fcntl)dlsym(RTLD_NEXT, name);
  return real(fd, command, argument);
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const long argument = va_arg(arguments, long);
  va_end(arguments);
  return FcntlWith("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const long argument = va_arg(arguments, long);
  va_end(arguments);
  return FcntlWith("fcntl64", fd, command, argument);
}

static int StatWith(const char* name, int fd, void* status) {
  const int fault = Decide(name, StatErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  typedef int (*Stat)(int, void*);
  Stat real = (Stat)dlsym(RTLD_NEXT, name);
  return real(fd, status);
}

int fstat(int fd, struct stat* status) {
  return StatWith("fstat", fd, status);
}

int fstat64(int fd, struct stat64* status) {
  return StatWith("fstat64", fd, status);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  REAL(renameat2);
  const int fault = Decide("renameat2", RenameErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_renameat2(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  REAL(link);
  const int fault = Decide("link", LinkErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_link(from, to);
}

int unlink(const char* path) {
  REAL(unlink);
  const int fault = Decide("unlink", UnlinkErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_unlink(path);
}

int fchown(int fd, uid_t owner, gid_t group) {
  REAL(fchown);
  const int fault = Decide("fchown", OwnerErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_fchown(fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  const int fault = Decide("fchmod", ModeErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_fchmod(fd, mode);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
  REAL(fgetxattr);
  const int fault = Decide("fgetxattr", GetAttributeErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_fgetxattr(fd, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  REAL(fsetxattr);
  const int fault = Decide("fsetxattr", SetAttributeErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_fsetxattr(fd, name, value, size, flags);
}

char* getcwd(char* buffer, size_t size) {
  REAL(getcwd);
  const int fault = Decide("getcwd", CwdErrors, 0);
  if (fault != 0) {
    errno = fault;
    return NULL;
  }
  return real_getcwd(buffer, size);
}

static int OpenAtWith(const char* name, int folder, const char* path, int flags, mode_t mode) {
  const int fault = Decide("openat", OpenErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  typedef int (*OpenAt)(int, const char*, int, ...);
  OpenAt real = (OpenAt)dlsym(RTLD_NEXT, name);
  return real(folder, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = (mode_t)va_arg(arguments, int);
    va_end(arguments);
  }
  return OpenAtWith("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = (mode_t)va_arg(arguments, int);
    va_end(arguments);
  }
  return OpenAtWith("openat64", folder, path, flags, mode);
}

int fsync(int fd) {
  REAL(fsync);
  const int fault = Decide("fsync", SyncErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_fsync(fd);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  REAL(renameat);
  const int fault = Decide("renameat", RenameErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_renameat(from_dir, from, to_dir, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  REAL(linkat);
  const int fault = Decide("linkat", LinkErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_linkat(from_dir, from, to_dir, to, flags);
}

int unlinkat(int folder, const char* path, int flags) {
  REAL(unlinkat);
  const int fault = Decide("unlinkat", UnlinkErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_unlinkat(folder, path, flags);
}

ssize_t flistxattr(int fd, char* names, size_t size) {
  REAL(flistxattr);
  const int fault = Decide("flistxattr", ListAttributeErrors, 0);
  if (fault != 0) {
    errno = fault;
    return -1;
  }
  return real_flistxattr(fd, names, size);
}

/* A thread the system cannot give, as when a process or user is at its limit of threads. */
static const int ThreadErrors[] = {EAGAIN, 0};

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  REAL(pthread_create);
  const int fault = Decide("pthread_create", ThreadErrors, 0);
  if (fault != 0) {
    return fault;
  }
  return real_pthread_create(thread, attributes, start, argument);
}
