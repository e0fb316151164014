/*
 * Runs the program under test in a child process and collects its output and the way it ended.
 * RunProgram turns the options into descriptors, argument and environment arrays, and limits, then
 * forks; RunChild applies them in the child and calls execve. A close-on-exec report pipe tells
 * the parent whether that start succeeded. The parent then feeds input chunks, drains both outputs
 * and sends a requested SIGINT from one poll loop, and reaps the child after the captured streams
 * reach their end. Setup and I/O errors surface as std::system_error, while the program's own
 * failure is ordinary data in RunResult.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace korvane_test {
namespace {

// Reads errno at the moment of the throw, so it must be called before anything else can overwrite
// the failing call's value.
[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // Takes ownership of the new descriptor and closes the one held before; a negative value leaves
  // the object closed.
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

// Both ends are close-on-exec, so the program keeps just the copies dup2 puts on 0 to 2. Without
// the flag it would inherit the write end of its own input pipe and never see end of file.
void MakePipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ThrowErrno("pipe2");
  }
  p.read_end.Reset(fds[0]);
  p.write_end.Reset(fds[1]);
}

int OpenDevice(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd < 0) {
    ThrowErrno(std::string("open ") + path);
  }
  return fd;
}

// Everything the child needs, prepared before fork so that the child only makes system calls.
struct ChildSetup {
  const char* binary;
  // Points into strings owned by RunProgram and ends with a null pointer, as execve requires.
  std::vector<char*> argv;
  const char* cwd;  // nullptr: stay
  int stdin_fd;
  int stdout_fd;
  int stderr_fd;
  int report_fd;  // gets errno if anything before exec fails
  bool closed[3];
  bool interrupt_ignored;
  bool broken_pipe_ignored;
  bool limit_file_size;
  rlim_t file_size_limit;
  bool limit_open_files;
  rlim_t open_file_limit;
  bool change_user;
  uid_t user;
  char** envp;  // the environment of the program
};

// Saves errno before any other call and sends it as raw bytes to the parent. Leaving through _exit
// keeps the child from running the exit handlers and flushing the stdio buffers it copied from the
// test process.
[[noreturn]] void ChildFails(int report_fd) {
  const int e = errno;
  [[maybe_unused]] ssize_t n = ::write(report_fd, &e, sizeof e);
  ::_exit(127);
}

[[noreturn]] void RunChild(const ChildSetup& s) {
  auto fail = [&s]() { ChildFails(s.report_fd); };
  if (s.cwd != nullptr && ::chdir(s.cwd) != 0) {
    fail();
  }
  if (::dup2(s.stdin_fd, 0) < 0 || ::dup2(s.stdout_fd, 1) < 0 || ::dup2(s.stderr_fd, 2) < 0) {
    fail();
  }
  // Closing comes after the dup2 calls, which would otherwise open the slot again; a closed stream
  // therefore wins over its redirection.
  for (int fd = 0; fd < 3; ++fd) {
    if (s.closed[fd]) {
      ::close(fd);
    }
  }
  ::umask(022);
  // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE, so the default
  // has to be restored explicitly.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  ::sigaction(SIGPIPE, s.broken_pipe_ignored ? &ign : &dfl, nullptr);
  if (s.limit_file_size) {
    const rlimit limit{s.file_size_limit, s.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      fail();
    }
  }
  if (s.limit_open_files) {
    const rlimit limit{s.open_file_limit, s.open_file_limit};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      fail();
    }
  }
  // The group changes first: once setuid has given up root, setgid would be refused.
  if (s.change_user && (::setgid(s.user) != 0 || ::setuid(s.user) != 0)) {
    fail();
  }
  ::sigaction(SIGINT, s.interrupt_ignored ? &ign : &dfl, nullptr);
  // The signal mask also survives execve; a SIGINT blocked in the test process would never reach
  // the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(s.binary, s.argv.data(), s.envp);
  ChildFails(s.report_fd);
}

// True once the process runs the vrk binary and sleeps (blocked reading its input: the program
// has nothing else to wait for).
bool SleepsInVrk(pid_t pid, const std::filesystem::path& binary) {
  std::error_code ec;
  // Between fork and execve this link still names the test's own executable, so the comparison
  // rejects a child that has not started the program yet. A process that is already gone gives an
  // error and counts as not sleeping.
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec || exe != binary) {
    return false;
  }
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  // The state letter follows the parenthesised process name, which may itself contain ')', hence
  // the search from the end. In "1234 (vrk) S 1" the last ')' is at 9 and the state at 11.
  auto close_paren = stat.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < stat.size() &&
         stat[close_paren + 2] == 'S';
}

// Keeps the parent from blocking on one pipe while the child waits on another. The flag belongs to
// this end of the pipe, so the child's end still blocks as usual.
void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    ThrowErrno("fcntl");
  }
}

// Reads what is there; returns false at end of file.
bool Drain(int fd, std::string& into) {
  // Takes at most one buffer per call; the poll loop comes back for the rest. True means the
  // stream is still open, even if nothing was read.
  std::array<char, 65536> buf;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n > 0) {
      into.append(buf.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0) {
      return false;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN) {
      return true;
    }
    ThrowErrno("read from child");
  }
}

// Counts bytes written but not yet read by the child; zero means it has taken everything sent so
// far.
std::size_t BytesInPipe(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) {
    ThrowErrno("ioctl FIONREAD");
  }
  return static_cast<std::size_t>(n);
}

// A Windows build of vrk runs under Wine: the launcher goes in front of the binary, and the
// prefix kept in the build folder serves every run.
#ifdef KORVANE_LAUNCHER
const char* const kLauncher = KORVANE_LAUNCHER;
#else
const char* const kLauncher = nullptr;
#endif

void PrepareLauncher() {
#ifdef KORVANE_WINEPREFIX
  ::setenv("WINEPREFIX", KORVANE_WINEPREFIX, 1);
  ::setenv("WINEDEBUG", "-all", 1);
#endif
}

}  // namespace

// Keeps options already set and appends one after a colon: "detect_leaks=0" becomes
// "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0". Passed as RunOptions environment, the
// entry replaces the inherited one, so dropping the old text here would lose it.
std::vector<std::string> PreloadEntries(const std::string& library) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  std::string options = sanitizer == nullptr ? std::string() : std::string(sanitizer) + ":";
  return {"LD_PRELOAD=" + library, "ASAN_OPTIONS=" + options + "verify_asan_link_order=0"};
}

// Sends everything as one chunk. An empty string still gives a pipe, which is closed at once, so
// the program sees end of file.
RunOptions WithStdin(std::string bytes) {
  RunOptions options;
  options.stdin_chunks = std::vector<std::string>{std::move(bytes)};
  return options;
}

RunResult RunProgram(const std::vector<std::string>& args, const RunOptions& options) {
  // A program that stops reading its input must not kill the test with SIGPIPE.
  static const bool sigpipe_ignored = [] {
    (void)std::signal(SIGPIPE, SIG_IGN);
    PrepareLauncher();
    return true;
  }();
  (void)sigpipe_ignored;

  // The canonical form is absolute, so it still works after the child's chdir, and has its
  // symlinks resolved, so it can be compared with the /proc link.
  const std::filesystem::path program_binary = std::filesystem::canonical(KORVANE_BINARY);
  // The program the child executes: the launcher when there is one.
  const std::filesystem::path binary =
      kLauncher != nullptr ? std::filesystem::canonical(kLauncher) : program_binary;
  const std::string binary_text = binary.string();
  const std::string cwd_text = options.cwd.string();

  std::vector<std::string> argv_text{"vrk"};
  if (kLauncher != nullptr) {
    argv_text = {binary_text, program_binary.string()};
  }
  argv_text.insert(argv_text.end(), args.begin(), args.end());

  Pipe in, out, err, report;
  Fd child_stdin, child_stdout, child_stderr;
  if (options.stdin_fd >= 0) {
    // Duplicates the caller's descriptor, so closing ours leaves the caller's open.
    child_stdin.Reset(::fcntl(options.stdin_fd, F_DUPFD_CLOEXEC, 0));
  } else if (options.stdin_chunks) {
    MakePipe(in);
  } else {
    child_stdin.Reset(OpenDevice("/dev/null", O_RDONLY));
  }
  if (options.stdout_fd >= 0) {
    child_stdout.Reset(::fcntl(options.stdout_fd, F_DUPFD_CLOEXEC, 0));
  } else if (options.stdout_to_dev_full) {
    child_stdout.Reset(OpenDevice("/dev/full", O_WRONLY));
  } else if (options.stdout_reader_gone) {
    // Both ends close with this scope, leaving the duplicate as a write end without a reader;
    // writing to it raises SIGPIPE or fails with EPIPE.
    Pipe gone;
    MakePipe(gone);
    child_stdout.Reset(::fcntl(gone.write_end.get(), F_DUPFD_CLOEXEC, 0));
  } else {
    MakePipe(out);
  }
  if (options.stderr_fd >= 0) {
    child_stderr.Reset(::fcntl(options.stderr_fd, F_DUPFD_CLOEXEC, 0));
  } else {
    MakePipe(err);
  }
  MakePipe(report);

  ChildSetup setup{};
  setup.binary = binary_text.c_str();
  for (auto& a : argv_text) {
    setup.argv.push_back(a.data());
  }
  setup.argv.push_back(nullptr);
  std::vector<std::string> environment_text = options.environment;
  // An entry given in the options replaces the test's own of that name (as ASAN_OPTIONS set for
  // the whole suite), since getenv finds the first one.
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view inherited(*entry);
    // The name keeps its '=', so "PATH=/bin" yields "PATH=" and cannot match "PATHS=x". The search
    // starts at 1 so that a leading '=' counts as part of the name.
    const std::string_view name = inherited.substr(0, inherited.find('=', 1) + 1);
    if (std::none_of(environment_text.begin(), environment_text.end(),
                     [name](const std::string& e) { return e.starts_with(name); })) {
      envp.push_back(*entry);
    }
  }
  for (auto& e : environment_text) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  setup.envp = envp.data();
  setup.cwd = cwd_text.empty() ? nullptr : cwd_text.c_str();
  setup.stdin_fd = in.read_end.open() ? in.read_end.get() : child_stdin.get();
  setup.stdout_fd = child_stdout.open() ? child_stdout.get() : out.write_end.get();
  setup.stderr_fd = child_stderr.open() ? child_stderr.get() : err.write_end.get();
  setup.report_fd = report.write_end.get();
  setup.interrupt_ignored = options.interrupt_ignored;
  // The numbers index a three-element array, so they must be 0, 1 or 2.
  for (const int fd : options.closed_streams) {
    setup.closed[fd] = true;
  }
  setup.broken_pipe_ignored = options.broken_pipe_ignored;
  setup.limit_file_size = options.file_size_limit.has_value();
  setup.file_size_limit = static_cast<rlim_t>(options.file_size_limit.value_or(0));
  setup.limit_open_files = options.open_file_limit.has_value();
  setup.open_file_limit = static_cast<rlim_t>(options.open_file_limit.value_or(0));
  setup.change_user = options.run_as_user.has_value();
  setup.user = options.run_as_user.value_or(0);

  const pid_t pid = ::fork();
  if (pid < 0) {
    ThrowErrno("fork");
  }
  if (pid == 0) {
    RunChild(setup);
  }

  // The parent must drop its copies of the child's ends. While it held a write end, reads from
  // that pipe would never report end of file, neither for the outputs nor for the report below.
  in.read_end.Close();
  out.write_end.Close();
  err.write_end.Close();
  report.write_end.Close();
  child_stdin.Close();
  child_stdout.Close();
  child_stderr.Close();

  auto reap = [pid]() {
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
      if (errno != EINTR) {
        ThrowErrno("waitpid");
      }
    }
    return wstatus;
  };

  // Blocks until the child has started the program or failed. A successful execve closes the
  // report pipe and gives 0 bytes; a missing working directory, for example, delivers ENOENT. The
  // child is reaped first, then errno is set, because waitpid may change it.
  int exec_errno = 0;
  ssize_t got;
  do {
    got = ::read(report.read_end.get(), &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    reap();
    errno = exec_errno;
    ThrowErrno("starting " + binary_text);
  }

  RunResult result;
  std::vector<std::string> chunks = options.stdin_chunks.value_or(std::vector<std::string>{});
  std::size_t chunk = 0;
  std::size_t offset = 0;
  bool interrupted = false;
  if (in.write_end.open()) {
    SetNonBlocking(in.write_end.get());
  }
  if (out.read_end.open()) {
    SetNonBlocking(out.read_end.get());
  }
  if (err.read_end.open()) {
    SetNonBlocking(err.read_end.get());
  }

  // Input and interrupts are handled inside this loop, so they need at least one captured output
  // stream.
  while (out.read_end.open() || err.read_end.open()) {
    bool want_write = false;
    bool polling = false;  // waiting for the child to read, or to fall asleep
    bool input_consumed = !in.write_end.open();
    if (in.write_end.open()) {
      // Holds the next chunk back until the pipe is empty, so the program cannot read two chunks
      // as one. With "ab" and "cd", offset 2 ends the first; while 2 bytes remain unread the loop
      // polls, then moves to chunk 1, offset 0. After the last chunk there is no wait.
      while (chunk < chunks.size() && offset == chunks[chunk].size()) {
        if (chunk + 1 < chunks.size() && BytesInPipe(in.write_end.get()) != 0) {
          polling = true;
          break;
        }
        ++chunk;
        offset = 0;
      }
      if (chunk < chunks.size() && offset < chunks[chunk].size()) {
        want_write = true;
      } else if (chunk >= chunks.size()) {
        // Closing signals end of input. When an interrupt is to hit a waiting program, the pipe
        // stays open instead, so that its read blocks.
        if (!options.interrupt_when_waiting) {
          in.write_end.Close();
        } else {
          input_consumed = BytesInPipe(in.write_end.get()) == 0;
        }
      }
    }
    if (options.interrupt_when && !interrupted) {
      if (options.interrupt_when()) {
        ::kill(pid, SIGINT);
        interrupted = true;
      } else {
        polling = true;
      }
    }
    if (options.interrupt_when_waiting && !interrupted) {
      if (input_consumed && SleepsInVrk(pid, binary)) {
        ::kill(pid, SIGINT);
        interrupted = true;
        // A program that ignores the signal would go on waiting for input; end of file lets it
        // finish.
        if (options.interrupt_ignored) {
          in.write_end.Close();
        }
      } else {
        polling = true;
      }
    }

    std::vector<pollfd> fds;
    if (out.read_end.open()) {
      fds.push_back({out.read_end.get(), POLLIN, 0});
    }
    if (err.read_end.open()) {
      fds.push_back({err.read_end.get(), POLLIN, 0});
    }
    if (want_write) {
      fds.push_back({in.write_end.get(), POLLOUT, 0});
    }
    // No descriptor event announces that the child has read its input or fallen asleep, so those
    // cases are checked again every 2 ms; otherwise the wait has no limit.
    if (::poll(fds.data(), fds.size(), polling ? 2 : -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      ThrowErrno("poll");
    }
    for (const pollfd& p : fds) {
      // Hang-up and error events pass too: Drain then finds end of file, and the write fails with
      // EPIPE.
      if (p.revents == 0) {
        continue;
      }
      if (out.read_end.open() && p.fd == out.read_end.get()) {
        if (!Drain(p.fd, result.out)) {
          out.read_end.Close();
        }
      } else if (err.read_end.open() && p.fd == err.read_end.get()) {
        if (!Drain(p.fd, result.err)) {
          err.read_end.Close();
        }
      } else if (in.write_end.open() && p.fd == in.write_end.get()) {
        const std::string& bytes = chunks[chunk];
        ssize_t n = ::write(p.fd, bytes.data() + offset, bytes.size() - offset);
        // A write may be partial; the offset makes the next round continue with the remaining
        // bytes.
        if (n > 0) {
          offset += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EPIPE) {
          in.write_end.Close();  // the program has closed its input: it will read no more
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          ThrowErrno("write to child");
        }
      }
    }
  }
  // Must come before the wait: a program that closed its outputs but still reads would otherwise
  // never end.
  in.write_end.Close();

  const int wstatus = reap();
  if (WIFEXITED(wstatus)) {
    result.exited = true;
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.signaled = true;
    result.signal = WTERMSIG(wstatus);
  }
  return result;
}

namespace {

// Writes bytes as quoted, escaped text, one quoted piece per line of data: "a\nb" is split after
// the \n, while a final newline opens no empty piece. Other bytes become two hex digits, so 0xC4
// prints as \xC4. Beyond 4000 bytes, just the total size is added.
void PrintBytes(std::ostream& os, const std::string& bytes) {
  constexpr std::size_t kShown = 4000;
  os << '"';
  for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      os << "\\r";
    } else if (c == '\n') {
      os << "\\n";
      if (i + 1 < bytes.size()) {
        os << "\"\n  \"";
      }
    } else if (c == '"' || c == '\\') {
      os << '\\' << bytes[i];
    } else if (c >= 0x20 && c < 0x7F) {
      os << bytes[i];
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      os << "\\x" << kHex[c >> 4] << kHex[c & 0xF];
    }
  }
  os << '"';
  if (bytes.size() > kShown) {
    os << " ... (" << bytes.size() << " bytes)";
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const RunResult& result) {
  if (result.exited) {
    os << "exit status " << result.status;
  } else if (result.signaled) {
    os << "killed by signal " << result.signal;
  } else {
    os << "no status";
  }
  os << "\nstdout:\n  ";
  PrintBytes(os, result.out);
  os << "\nstderr:\n  ";
  PrintBytes(os, result.err);
  return os;
}

}  // namespace korvane_test
