/* A preload library that makes the POSIX calls of a program fail, one chosen call or at random,
 * and that stages a race at any call, so that the real binary meets the faults a disk, a file
 * system or another user can bring.
 *
 * The calls, by the names the variables below take. A name stands for each of its variants (the
 * C library's 64-bit and fortified symbols), and a variant's own name for that variant alone:
 *   open (open64, __open_2, __open64_2)        openat (openat64, __openat_2, __openat64_2)
 *   openat2 (see below)                        read, write, pread, pwrite (and their *64)
 *   lseek (lseek64)                            close
 *   fcntl_getfl, fcntl_setfl (F_GETFL and F_SETFL alone)
 *   fstat (fstat64)    fstatat (fstatat64, the kernel's newfstatat)    stat, lstat (and *64)
 *   statx              faccessat                readlinkat
 *   rename, renameat, renameat2                 link, linkat          unlink, unlinkat
 *   fsync, fdatasync, syncfs                    fchown, fchownat      fchmod, fchmodat
 *   futimens, utimensat
 *   fgetxattr, fsetxattr, flistxattr, fremovexattr                    ioctl
 *   opendir, fdopendir, readdir (readdir64), getdents (getdents64)    getcwd, pthread_create
 * Only calls that reach the C library through the program's own imports are seen: the library's
 * calls inside itself (opendir's open, realpath's lstat) are not.
 *
 * openat2: the C library (glibc 2.36) has no wrapper, so a program calls it as
 * syscall(SYS_openat2, folder, path, &how, sizeof how). The shim wraps syscall for that number
 * alone and passes every other number on with its six arguments untouched.
 *
 * Faults:
 *   KORVANE_FAULT_CALL=NAME      fail calls to NAME, or to any of several names separated by
 *                            commas
 *   KORVANE_FAULT_NTH=K          only the K-th such call, counted from 0 (default: every one)
 *   KORVANE_FAULT_PATH=TEXT      only calls whose path holds TEXT (see "paths" below); K counts
 *                            those alone
 *   KORVANE_FAULT_ERRNO=E        the error number (default EIO)
 *   KORVANE_FAULT_SEED=S         or: random faults drawn from seed S on every call above
 *   KORVANE_FAULT_RATE=P         with probability P per thousand (default 20)
 *   KORVANE_FAULT_LOG=PATH       one line per injected fault is appended there
 *
 * A random fault is an error the call can really return, a short count for read and write, or
 * EINTR; close closes the descriptor before it reports its error, as Linux does.
 *
 * A race made certain: before or after a chosen call the program pauses while a shell command
 * runs (by /bin/sh, in the program's working directory, without this library), as another user
 * or program would act at that moment; then the call goes on, or its result is returned with its
 * errno. A run holds up to ten such steps: the first from
 *   KORVANE_PAUSE_CALL=NAME      pause at calls to NAME (one or several names, as above)
 *   KORVANE_PAUSE_NTH=K          at the K-th such call, counted from 0 (default 0)
 *   KORVANE_PAUSE_WHEN=W         "before" (the default) or "after" the call
 *   KORVANE_PAUSE_PATH=TEXT      count only calls whose path holds TEXT
 *   KORVANE_PAUSE_RUN=COMMAND    the command, run once
 * and the others from the same variables numbered 1 to 9, KORVANE_PAUSE_1_CALL,
 * KORVANE_PAUSE_1_NTH, KORVANE_PAUSE_1_WHEN, KORVANE_PAUSE_1_PATH, KORVANE_PAUSE_1_RUN and so on.
 * Each step counts its own calls; steps that fall on one call run in their order.
 *
 * Paths: a call's path is each path argument as the program gave it, and the whole path it
 * stands for (the folder descriptor's path from /proc/self/fd joined with a relative name, or
 * the working directory's); a call on a descriptor alone (fstat, fsync, fchmod, readdir, ...)
 * has the descriptor's path. TEXT matches anywhere in either: "sub/a.txt", "/tree2/", ".orig".
 *
 * A program on several threads may call in from any of them: the setup is done once, the counts
 * and the random state are taken atomically, so each call is counted once, a fault falls on one
 * call and a step runs once. */
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

enum { Every = -1, NoDescriptor = -1, MaxSteps = 10 };

/* One call as the program made it: its symbol, the name its variants share, and what it acts on
 * (a descriptor, or a folder descriptor or AT_FDCWD with a path; NoDescriptor and NULL where
 * there is none). */
typedef struct {
  const char* name;
  const char* family;
  int folder;
  const char* path;
  int folder2;
  const char* path2;
} Call;

enum When { Before, After };

typedef struct {
  const char* calls;
  long nth;
  long count;
  enum When when;
  const char* path;
  const char* command;
} Step;

static pthread_once_t configured = PTHREAD_ONCE_INIT;
static const char* chosen_call;
static long chosen_nth = Every;
static long chosen_count;
static const char* chosen_path;
static int chosen_errno = EIO;
static int random_faults;
static uint64_t random_state;
static unsigned rate_per_mille = 20;
static const char* log_path;
static Step steps[MaxSteps];
static int step_count;
static char** step_environment;

static ssize_t (*log_write)(int, const void*, size_t);
static int (*log_close)(int);
static int (*log_open)(const char*, int, ...);

static long Number(const char* text, long fallback) {
  return text == NULL ? fallback : strtol(text, NULL, 10);
}

/* The step from the variables PREFIX_CALL and the others, if it names a call and a command. */
static void AddStep(const char* prefix) {
  char name[64];
  snprintf(name, sizeof name, "%s_CALL", prefix);
  const char* calls = getenv(name);
  snprintf(name, sizeof name, "%s_RUN", prefix);
  const char* command = getenv(name);
  if (calls == NULL || command == NULL || step_count == MaxSteps) {
    return;
  }
  Step* step = &steps[step_count++];
  step->calls = calls;
  step->command = command;
  snprintf(name, sizeof name, "%s_NTH", prefix);
  step->nth = Number(getenv(name), 0);
  snprintf(name, sizeof name, "%s_WHEN", prefix);
  const char* when = getenv(name);
  step->when = when != NULL && strcmp(when, "after") == 0 ? After : Before;
  snprintf(name, sizeof name, "%s_PATH", prefix);
  step->path = getenv(name);
}

static void ConfigureOnce(void) {
  log_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  log_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  log_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  chosen_call = getenv("KORVANE_FAULT_CALL");
  chosen_nth = Number(getenv("KORVANE_FAULT_NTH"), Every);
  chosen_path = getenv("KORVANE_FAULT_PATH");
  chosen_errno = (int)Number(getenv("KORVANE_FAULT_ERRNO"), EIO);
  const char* text = getenv("KORVANE_FAULT_SEED");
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
  AddStep("KORVANE_PAUSE");
  for (int i = 1; i < MaxSteps; ++i) {
    char prefix[32];
    snprintf(prefix, sizeof prefix, "KORVANE_PAUSE_%d", i);
    AddStep(prefix);
  }
  if (step_count > 0) {
    /* The steps' environment, made now: a child forked from a program on several threads may
     * call only what is safe in a signal handler until it runs the command. */
    size_t size = 0;
    while (environ[size] != NULL) {
      ++size;
    }
    step_environment = calloc(size + 1, sizeof *step_environment);
    if (step_environment != NULL) {
      size_t kept = 0;
      for (size_t i = 0; i < size; ++i) {
        if (strncmp(environ[i], "LD_PRELOAD=", 11) != 0) {
          step_environment[kept++] = environ[i];
        }
      }
    }
  }
}

static void Configure(void) {
  pthread_once(&configured, ConfigureOnce);
}

/* Is the call one of the names of a comma-separated list? */
static int Listed(const char* list, const Call* call) {
  for (const char* at = list; *at != '\0';) {
    const char* end = strchr(at, ',');
    const size_t size = end == NULL ? strlen(at) : (size_t)(end - at);
    const char* names[2] = {call->name, call->family};
    for (int i = 0; i < 2; ++i) {
      if (strlen(names[i]) == size && strncmp(at, names[i], size) == 0) {
        return 1;
      }
    }
    if (end == NULL) {
      break;
    }
    at = end + 1;
  }
  return 0;
}

/* The whole path a call's descriptor and path stand for, into `into`; 0 where it has none. */
static int WholePath(int folder, const char* path, char* into, size_t size) {
  if (path != NULL && path[0] == '/') {
    snprintf(into, size, "%s", path);
    return 1;
  }
  if (folder == NoDescriptor) {
    return 0;
  }
  char link[64];
  if (folder == AT_FDCWD) {
    snprintf(link, sizeof link, "/proc/self/cwd");
  } else {
    snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  }
  const ssize_t n = readlink(link, into, size - 1);
  if (n < 0) {
    return 0;
  }
  into[n] = '\0';
  if (path != NULL && path[0] != '\0') {
    const size_t used = (size_t)n;
    snprintf(into + used, size - used, "/%s", path);
  }
  return 1;
}

static int PathHolds(int folder, const char* path, const char* text) {
  if (path != NULL && strstr(path, text) != NULL) {
    return 1;
  }
  char whole[2 * PATH_MAX];
  return WholePath(folder, path, whole, sizeof whole) && strstr(whole, text) != NULL;
}

/* Does the call act on a path holding `text` (any call, where there is no text)? */
static int Holds(const Call* call, const char* text) {
  if (text == NULL || text[0] == '\0') {
    return 1;
  }
  if (PathHolds(call->folder, call->path, text)) {
    return 1;
  }
  return (call->path2 != NULL || call->folder2 != NoDescriptor) &&
         PathHolds(call->folder2, call->path2, text);
}

/* Runs the command of a step whose moment has come; its own processes run without this
 * library. errno is kept. */
static void RunStep(const Step* step) {
  const int saved = errno;
  /* Not system(), which ignores SIGINT while it waits: a step may interrupt the program. */
  const pid_t child = fork();
  if (child == 0) {
    char* const arguments[] = {"sh", "-c", (char*)step->command, NULL};
    static char* const nothing[] = {NULL};
    execve("/bin/sh", arguments, step_environment != NULL ? step_environment : nothing);
    _exit(127);
  }
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  errno = saved;
}

static void RunSteps(const Call* call, enum When when) {
  for (int i = 0; i < step_count; ++i) {
    Step* step = &steps[i];
    if (step->when != when || !Listed(step->calls, call) || !Holds(call, step->path)) {
      continue;
    }
    if (__atomic_fetch_add(&step->count, 1, __ATOMIC_RELAXED) == step->nth) {
      RunStep(step);
    }
  }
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

/* Runs the steps due before the call and decides whether it fails. `errors` is the call's list
 * of real error numbers, ending in 0; `can_be_short` lets read and write return fewer bytes.
 * Returns 0 (no fault), an error number, or FaultShort. */
static int Enter(const Call* call, const int* errors, int can_be_short) {
  Configure();
  RunSteps(call, Before);
  if (chosen_call != NULL) {
    if (!Listed(chosen_call, call) || !Holds(call, chosen_path)) {
      return 0;
    }
    const long nth = __atomic_fetch_add(&chosen_count, 1, __ATOMIC_RELAXED);
    if (chosen_nth != Every && nth != chosen_nth) {
      return 0;
    }
    Log(call->name, strerror(chosen_errno));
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
    Log(call->name, "short");
    return FaultShort;
  }
  Log(call->name, strerror(errors[pick]));
  return errors[pick];
}

/* Runs the steps due after the call, keeping its errno. */
static void Leave(const Call* call) {
  if (step_count > 0) {
    RunSteps(call, After);
  }
}

static int Fail(int error) {
  errno = error;
  return -1;
}

/* A call on a path relative to a folder descriptor (or AT_FDCWD). */
static Call At(const char* name, const char* family, int folder, const char* path) {
  const Call call = {name, family, folder, path, NoDescriptor, NULL};
  return call;
}

/* A call on a descriptor alone. */
static Call On(const char* name, const char* family, int fd) {
  return At(name, family, fd, NULL);
}

/* A call with two paths, each relative to its folder. */
static Call Between(const char* name, int from_dir, const char* from, int to_dir, const char* to) {
  const Call call = {name, name, from_dir, from, to_dir, to};
  return call;
}

/* A call on nothing the paths could name. */
static Call Plain(const char* name) {
  return At(name, name, NoDescriptor, NULL);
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

/* The usual shape of a wrapper returning an int or ssize_t: steps before, a fault or the real
 * call, steps after. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define WRAPPED(type, call, errors, real_call)                         \
  const int fault_ = Enter(&(call), errors, 0);                        \
  const type result_ = fault_ != 0 ? (type)Fail(fault_) : (real_call); \
  Leave(&(call));                                                      \
  return result_
/* NOLINTEND(bugprone-macro-parentheses) */

/* The same for a call that fails with NULL and errno set. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define WRAPPED_POINTER(type, call, errors, real_call)                     \
  const int fault_ = Enter(&(call), errors, 0);                            \
  type result_ = fault_ != 0 ? (errno = fault_, (type)NULL) : (real_call); \
  Leave(&(call));                                                          \
  return result_
/* NOLINTEND(bugprone-macro-parentheses) */

static const int OpenErrors[] = {EACCES, EIO, EINTR, ENOENT, EMFILE, ENOSPC, EDQUOT, 0};
/* openat2 also meets a kernel without it, where a program must fall back. */
static const int OpenAt2Errors[] = {EACCES, EIO, EINTR, ENOENT, EMFILE, ENOSYS, EAGAIN, 0};
static const int ReadErrors[] = {EIO, EINTR, 0};
static const int WriteErrors[] = {EIO, EINTR, ENOSPC, EDQUOT, EFBIG, 0};
static const int SeekErrors[] = {EIO, EINVAL, 0};
static const int CloseErrors[] = {EIO, EINTR, ENOSPC, 0};
static const int FcntlErrors[] = {EBADF, EIO, 0};
static const int StatErrors[] = {EIO, EOVERFLOW, 0};
static const int PathStatErrors[] = {EIO, EACCES, ENOMEM, EOVERFLOW, 0};
static const int AccessErrors[] = {EACCES, EIO, EROFS, 0};
static const int ReadLinkErrors[] = {EIO, EACCES, ENOMEM, 0};
static const int RenameErrors[] = {EIO, EINVAL, ENOSPC, EACCES, EXDEV, EBUSY, 0};
static const int LinkErrors[] = {EIO, ENOSPC, EPERM, EMLINK, 0};
static const int UnlinkErrors[] = {EIO, EPERM, EBUSY, 0};
static const int OwnerErrors[] = {EPERM, EIO, EINVAL, 0};
static const int ModeErrors[] = {EIO, EPERM, 0};
static const int TimeErrors[] = {EIO, EPERM, 0};
static const int GetAttributeErrors[] = {EIO, ENOMEM, 0};
static const int SetAttributeErrors[] = {EIO, ENOSPC, EDQUOT, ENOTSUP, 0};
static const int RemoveAttributeErrors[] = {EIO, ENOTSUP, 0};
static const int CwdErrors[] = {EACCES, ENOENT, 0};
static const int SyncErrors[] = {EIO, ENOSPC, EDQUOT, 0};
static const int ListAttributeErrors[] = {EIO, ENOMEM, 0};
static const int ControlErrors[] = {EIO, ENOTTY, 0};
static const int OpenFolderErrors[] = {EACCES, EMFILE, ENOENT, ENOMEM, 0};
static const int FolderErrors[] = {EIO, ENOMEM, 0};
static const int ListErrors[] = {EIO, 0};

/* The mode argument of an open that creates. */
#define MODE_OF(flags, mode)                                        \
  if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) { \
    va_list arguments;                                              \
    va_start(arguments, flags);                                     \
    (mode) = (mode_t)va_arg(arguments, int);                        \
    va_end(arguments);                                              \
  }

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

/* Every entry of open and of openat: the 64-bit ones, and the fortified ones, which take no mode
 * (the real call does the same for them). The family ("open" or "openat") is what steps and
 * faults name. */
static int OpenEntry(const char* name, const char* family, int folder, const char* path, int flags,
                     mode_t mode) {
  const Call call = At(name, family, folder, path);
  const int fault = Enter(&call, OpenErrors, 0);
  int result = -1;
  if (fault != 0) {
    errno = fault;
  } else {
    const int large = strstr(name, "64") != NULL;
    if (strcmp(family, "open") == 0) {
      const OpenFunction real = (OpenFunction)dlsym(RTLD_NEXT, large ? "open64" : "open");
      result = real(path, flags, mode);
    } else {
      const OpenAtFunction real = (OpenAtFunction)dlsym(RTLD_NEXT, large ? "openat64" : "openat");
      result = real(folder, path, flags, mode);
    }
  }
  Leave(&call);
  return result;
}

static int OpenWith(const char* name, const char* path, int flags, mode_t mode) {
  return OpenEntry(name, "open", AT_FDCWD, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  return OpenWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  return OpenWith("open64", path, flags, mode);
}

/* The fortified entries of open and openat, which a program built with _FORTIFY_SOURCE calls.
 * NOLINTBEGIN(bugprone-reserved-identifier) */
int __open_2(const char* path, int flags);
int __open_2(const char* path, int flags) {
  return OpenWith("__open_2", path, flags, 0);
}

int __open64_2(const char* path, int flags);
int __open64_2(const char* path, int flags) {
  return OpenWith("__open64_2", path, flags, 0);
}

static int OpenAtWith(const char* name, int folder, const char* path, int flags, mode_t mode) {
  return OpenEntry(name, "openat", folder, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  return OpenAtWith("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  return OpenAtWith("openat64", folder, path, flags, mode);
}

int __openat_2(int folder, const char* path, int flags);
int __openat_2(int folder, const char* path, int flags) {
  return OpenAtWith("__openat_2", folder, path, flags, 0);
}

int __openat64_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags) {
  return OpenAtWith("__openat64_2", folder, path, flags, 0);
}
/* NOLINTEND(bugprone-reserved-identifier) */

long syscall(long number, ...) {
  REAL(syscall);
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (int i = 0; i < 6; ++i) {
    a[i] = va_arg(arguments, long);
  }
  va_end(arguments);
#ifdef SYS_openat2
  if (number == SYS_openat2) {
    const Call call = At("openat2", "openat2", (int)a[0],
                         (const char*)a[1]); /* NOLINT(performance-no-int-to-ptr) */
    WRAPPED(long, call, OpenAt2Errors, real_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]));
  }
#endif
  return real_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

static ssize_t Transfer(const Call* call, const int* errors, size_t* count) {
  const int fault = Enter(call, errors, *count > 1);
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

/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define TRANSFERRED(call, errors, count, real_call)                                   \
  const ssize_t result_ = Transfer(&(call), errors, &(count)) < 0 ? -1 : (real_call); \
  Leave(&(call));                                                                     \
  return result_
/* NOLINTEND(bugprone-macro-parentheses) */

ssize_t read(int fd, void* buffer, size_t count) {
  REAL(read);
  const Call call = On("read", "read", fd);
  TRANSFERRED(call, ReadErrors, count, real_read(fd, buffer, count));
}

ssize_t write(int fd, const void* buffer, size_t count) {
  REAL(write);
  const Call call = On("write", "write", fd);
  TRANSFERRED(call, WriteErrors, count, real_write(fd, buffer, count));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  REAL(pread);
  const Call call = On("pread", "pread", fd);
  TRANSFERRED(call, ReadErrors, count, real_pread(fd, buffer, count, offset));
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  REAL(pread64);
  const Call call = On("pread64", "pread", fd);
  TRANSFERRED(call, ReadErrors, count, real_pread64(fd, buffer, count, offset));
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  REAL(pwrite);
  const Call call = On("pwrite", "pwrite", fd);
  TRANSFERRED(call, WriteErrors, count, real_pwrite(fd, buffer, count, offset));
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  REAL(pwrite64);
  const Call call = On("pwrite64", "pwrite", fd);
  TRANSFERRED(call, WriteErrors, count, real_pwrite64(fd, buffer, count, offset));
}

static off_t SeekWith(const char* name, int fd, off_t offset, int whence) {
  typedef off_t (*Seek)(int, off_t, int);
  const Call call = On(name, "lseek", fd);
  WRAPPED(off_t, call, SeekErrors, ((Seek)dlsym(RTLD_NEXT, name))(fd, offset, whence));
}

off_t lseek(int fd, off_t offset, int whence) {
  return SeekWith("lseek", fd, offset, whence);
}

off_t lseek64(int fd, off_t offset, int whence) {
  return SeekWith("lseek64", fd, offset, whence);
}

int close(int fd) {
  REAL(close);
  const Call call = On("close", "close", fd);
  const int fault = Enter(&call, CloseErrors, 0);
  int result = real_close(fd);
  if (fault != 0 && result == 0) {
    errno = fault;
    result = -1;
  }
  Leave(&call);
  return result;
}

static int FcntlWith(const char* name, int fd, int command, long argument) {
  typedef int (*Fcntl)(int, int, ...);
  const Fcntl real = (Fcntl)dlsym(RTLD_NEXT, name);
  /* Only the file-status flags: F_GETFD on a standard stream is how a closed one is told. */
  const char* kind = command == F_GETFL ? "fcntl_getfl" : command == F_SETFL ? "fcntl_setfl" : NULL;
  if (kind == NULL) {
    return real(fd, command, argument);
  }
  const Call call = On(kind, kind, fd);
  WRAPPED(int, call, FcntlErrors, real(fd, command, argument));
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

int fstat(int fd, struct stat* status) {
  REAL(fstat);
  const Call call = On("fstat", "fstat", fd);
  WRAPPED(int, call, StatErrors, real_fstat(fd, status));
}

int fstat64(int fd, struct stat64* status) {
  REAL(fstat64);
  const Call call = On("fstat64", "fstat", fd);
  WRAPPED(int, call, StatErrors, real_fstat64(fd, status));
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
  REAL(fstatat);
  const Call call = At("fstatat", "fstatat", folder, path);
  WRAPPED(int, call, PathStatErrors, real_fstatat(folder, path, status, flags));
}

int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
  REAL(fstatat64);
  const Call call = At("fstatat64", "fstatat", folder, path);
  WRAPPED(int, call, PathStatErrors, real_fstatat64(folder, path, status, flags));
}

int stat(const char* path, struct stat* status) {
  REAL(stat);
  const Call call = At("stat", "stat", AT_FDCWD, path);
  WRAPPED(int, call, PathStatErrors, real_stat(path, status));
}

int stat64(const char* path, struct stat64* status) {
  REAL(stat64);
  const Call call = At("stat64", "stat", AT_FDCWD, path);
  WRAPPED(int, call, PathStatErrors, real_stat64(path, status));
}

int lstat(const char* path, struct stat* status) {
  REAL(lstat);
  const Call call = At("lstat", "lstat", AT_FDCWD, path);
  WRAPPED(int, call, PathStatErrors, real_lstat(path, status));
}

int lstat64(const char* path, struct stat64* status) {
  REAL(lstat64);
  const Call call = At("lstat64", "lstat", AT_FDCWD, path);
  WRAPPED(int, call, PathStatErrors, real_lstat64(path, status));
}

int statx(int folder, const char* path, int flags, unsigned mask, struct statx* status) {
  REAL(statx);
  const Call call = At("statx", "statx", folder, path);
  WRAPPED(int, call, PathStatErrors, real_statx(folder, path, flags, mask, status));
}

int faccessat(int folder, const char* path, int mode, int flags) {
  REAL(faccessat);
  const Call call = At("faccessat", "faccessat", folder, path);
  WRAPPED(int, call, AccessErrors, real_faccessat(folder, path, mode, flags));
}

ssize_t readlinkat(int folder, const char* path, char* buffer, size_t size) {
  REAL(readlinkat);
  const Call call = At("readlinkat", "readlinkat", folder, path);
  WRAPPED(ssize_t, call, ReadLinkErrors, real_readlinkat(folder, path, buffer, size));
}

int rename(const char* from, const char* to) {
  REAL(rename);
  const Call call = Between("rename", AT_FDCWD, from, AT_FDCWD, to);
  WRAPPED(int, call, RenameErrors, real_rename(from, to));
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  REAL(renameat);
  const Call call = Between("renameat", from_dir, from, to_dir, to);
  WRAPPED(int, call, RenameErrors, real_renameat(from_dir, from, to_dir, to));
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  REAL(renameat2);
  const Call call = Between("renameat2", from_dir, from, to_dir, to);
  WRAPPED(int, call, RenameErrors, real_renameat2(from_dir, from, to_dir, to, flags));
}

int link(const char* from, const char* to) {
  REAL(link);
  const Call call = Between("link", AT_FDCWD, from, AT_FDCWD, to);
  WRAPPED(int, call, LinkErrors, real_link(from, to));
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  REAL(linkat);
  const Call call = Between("linkat", from_dir, from, to_dir, to);
  WRAPPED(int, call, LinkErrors, real_linkat(from_dir, from, to_dir, to, flags));
}

int unlink(const char* path) {
  REAL(unlink);
  const Call call = At("unlink", "unlink", AT_FDCWD, path);
  WRAPPED(int, call, UnlinkErrors, real_unlink(path));
}

int unlinkat(int folder, const char* path, int flags) {
  REAL(unlinkat);
  const Call call = At("unlinkat", "unlinkat", folder, path);
  WRAPPED(int, call, UnlinkErrors, real_unlinkat(folder, path, flags));
}

int fsync(int fd) {
  REAL(fsync);
  const Call call = On("fsync", "fsync", fd);
  WRAPPED(int, call, SyncErrors, real_fsync(fd));
}

int fdatasync(int fd) {
  REAL(fdatasync);
  const Call call = On("fdatasync", "fdatasync", fd);
  WRAPPED(int, call, SyncErrors, real_fdatasync(fd));
}

int syncfs(int fd) {
  REAL(syncfs);
  const Call call = On("syncfs", "syncfs", fd);
  WRAPPED(int, call, SyncErrors, real_syncfs(fd));
}

int fchown(int fd, uid_t owner, gid_t group) {
  REAL(fchown);
  const Call call = On("fchown", "fchown", fd);
  WRAPPED(int, call, OwnerErrors, real_fchown(fd, owner, group));
}

int fchownat(int folder, const char* path, uid_t owner, gid_t group, int flags) {
  REAL(fchownat);
  const Call call = At("fchownat", "fchownat", folder, path);
  WRAPPED(int, call, OwnerErrors, real_fchownat(folder, path, owner, group, flags));
}

int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  const Call call = On("fchmod", "fchmod", fd);
  WRAPPED(int, call, ModeErrors, real_fchmod(fd, mode));
}

int fchmodat(int folder, const char* path, mode_t mode, int flags) {
  REAL(fchmodat);
  const Call call = At("fchmodat", "fchmodat", folder, path);
  WRAPPED(int, call, ModeErrors, real_fchmodat(folder, path, mode, flags));
}

int futimens(int fd, const struct timespec times[2]) {
  REAL(futimens);
  const Call call = On("futimens", "futimens", fd);
  WRAPPED(int, call, TimeErrors, real_futimens(fd, times));
}

int utimensat(int folder, const char* path, const struct timespec times[2], int flags) {
  REAL(utimensat);
  const Call call = At("utimensat", "utimensat", folder, path);
  WRAPPED(int, call, TimeErrors, real_utimensat(folder, path, times, flags));
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
  REAL(fgetxattr);
  const Call call = On("fgetxattr", "fgetxattr", fd);
  WRAPPED(ssize_t, call, GetAttributeErrors, real_fgetxattr(fd, name, value, size));
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  REAL(fsetxattr);
  const Call call = On("fsetxattr", "fsetxattr", fd);
  WRAPPED(int, call, SetAttributeErrors, real_fsetxattr(fd, name, value, size, flags));
}

ssize_t flistxattr(int fd, char* names, size_t size) {
  REAL(flistxattr);
  const Call call = On("flistxattr", "flistxattr", fd);
  WRAPPED(ssize_t, call, ListAttributeErrors, real_flistxattr(fd, names, size));
}

int fremovexattr(int fd, const char* name) {
  REAL(fremovexattr);
  const Call call = On("fremovexattr", "fremovexattr", fd);
  WRAPPED(int, call, RemoveAttributeErrors, real_fremovexattr(fd, name));
}

int ioctl(int fd, unsigned long request, ...) {
  REAL(ioctl);
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const Call call = On("ioctl", "ioctl", fd);
  WRAPPED(int, call, ControlErrors, real_ioctl(fd, request, argument));
}

DIR* opendir(const char* path) {
  REAL(opendir);
  const Call call = At("opendir", "opendir", AT_FDCWD, path);
  WRAPPED_POINTER(DIR*, call, OpenFolderErrors, real_opendir(path));
}

DIR* fdopendir(int fd) {
  REAL(fdopendir);
  const Call call = On("fdopendir", "fdopendir", fd);
  WRAPPED_POINTER(DIR*, call, FolderErrors, real_fdopendir(fd));
}

/* A failed readdir returns NULL with errno set, which a caller tells from the end by errno. */
struct dirent* readdir(DIR* folder) {
  REAL(readdir);
  const Call call = On("readdir", "readdir", dirfd(folder));
  WRAPPED_POINTER(struct dirent*, call, ListErrors, real_readdir(folder));
}

struct dirent64* readdir64(DIR* folder) {
  REAL(readdir64);
  const Call call = On("readdir64", "readdir", dirfd(folder));
  WRAPPED_POINTER(struct dirent64*, call, ListErrors, real_readdir64(folder));
}

ssize_t getdents64(int fd, void* buffer, size_t size) {
  REAL(getdents64);
  const Call call = On("getdents64", "getdents", fd);
  WRAPPED(ssize_t, call, ListErrors, real_getdents64(fd, buffer, size));
}

char* getcwd(char* buffer, size_t size) {
  REAL(getcwd);
  const Call call = Plain("getcwd");
  WRAPPED_POINTER(char*, call, CwdErrors, real_getcwd(buffer, size));
}

/* A thread the system cannot give, as when a process or user is at its limit of threads. */
static const int ThreadErrors[] = {EAGAIN, 0};

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  REAL(pthread_create);
  const Call call = Plain("pthread_create");
  const int fault = Enter(&call, ThreadErrors, 0);
  const int result = fault != 0 ? fault : real_pthread_create(thread, attributes, start, argument);
  Leave(&call);
  return result;
}
