// Runs the built vrk binary as a child process, the way a user's shell would, and captures what
// it leaves on the standard streams as raw bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane_test {

struct RunResult {
  std::string out;  // standard output, byte for byte (empty when it went to /dev/full)
  std::string err;  // standard error, byte for byte
  bool exited = false;
  int status = -1;  // exit status, when exited
  bool signaled = false;
  int signal = 0;  // terminating signal, when signaled
};

struct RunOptions {
  // Working directory of the program; empty keeps the test's own.
  std::filesystem::path cwd;
  // Standard input is /dev/null unless chunks are given. Chunks go through a pipe, each one only
  // after the program has read all of the one before, so no single read spans two chunks.
  std::optional<std::vector<std::string>> stdin_chunks;
  // Standard output is /dev/full, so every write to it fails with ENOSPC.
  bool stdout_to_dev_full = false;
  // Once the program sleeps, having read all the chunks, it gets SIGINT, as from Ctrl-C at the
  // terminal; standard input from a pipe stays open after the chunks. With output that fits in a
  // pipe (64 KiB) the program has nothing to wait for but its input, so this also breaks off a
  // program that is stuck, say opening a FIFO.
  bool interrupt_when_waiting = false;
  // The program starts with SIGINT ignored, as a background job of a script does; its input ends
  // right after the interrupt.
  bool interrupt_ignored = false;
  // The standard streams (0, 1, 2) the program starts with closed, as after `>&-` in a shell.
  std::vector<int> closed_streams;

  // Fault injection for the end-to-end fault tests.
  // Standard input is this descriptor (say the read end of a generator's pipe) when not -1.
  int stdin_fd = -1;
  // Standard output is this descriptor (say a file opened for appending) when not -1; `out` then
  // stays empty.
  int stdout_fd = -1;
  // Standard error is this descriptor when not -1; `err` then stays empty.
  int stderr_fd = -1;
  // Standard output is a pipe whose reader is gone; with `broken_pipe_ignored` the program
  // starts with SIGPIPE ignored, so its writes fail with EPIPE instead of killing it.
  bool stdout_reader_gone = false;
  bool broken_pipe_ignored = false;
  // RLIMIT_FSIZE of the program, in bytes.
  std::optional<std::uint64_t> file_size_limit;
  // RLIMIT_NOFILE of the program, soft and hard alike: how many files it may hold open.
  std::optional<std::uint64_t> open_file_limit;
  // The program runs with these user and group ids (set before exec).
  std::optional<uid_t> run_as_user;
  // Checked every few milliseconds while the program runs; once it holds, the program gets
  // SIGINT, as from Ctrl-C, once.
  std::function<bool()> interrupt_when;
  // Entries ("NAME=value") added to the program's environment, in place of any inherited entry of
  // the same name, as Windows keeps "=C:=C:\\DIR" for the current directory of drive C.
  std::vector<std::string> environment;
};

// Runs vrk with the given arguments (argv[1] onwards); waits until it ends. The program runs with
// umask 022 and default signal dispositions.
RunResult RunProgram(const std::vector<std::string>& args, const RunOptions& options = {});

// Environment entries that preload the library into the program, with the options a sanitizer
// runtime is given kept and its demand to come first in the library list waived.
std::vector<std::string> PreloadEntries(const std::string& library);

// Standard input given through a pipe, in one piece.
RunOptions WithStdin(std::string bytes);

std::ostream& operator<<(std::ostream& os, const RunResult& result);

}  // namespace korvane_test
