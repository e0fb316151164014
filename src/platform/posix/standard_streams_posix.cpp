/*
 * Standard streams on POSIX: terminal and file checks ask the open descriptor itself, while the
 * console and text-mode hooks have fixed answers.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "standard_streams.h"

namespace korvane::platform {

void IgnoreBrokenPipe() {
  struct sigaction ignore {};
  // A write to a pipe with no reader then fails with EPIPE instead of ending the process.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

void UseBinaryStandardStreams() {}

bool IsTerminal(File file) {
  return ::isatty(static_cast<int>(file.native)) == 1;
}

std::optional<int> WriteToConsole(File /*file*/, std::string_view /*utf8*/) {
  return std::nullopt;
}

bool TakesUnicode(File /*file*/) {
  return false;
}

bool EraseSequenceWorks(File /*file*/) {
  return true;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> RegularFileIdentity(File file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file.native), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  // Inode numbers repeat across devices, so only the pair identifies a file.
  return std::pair{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace korvane::platform
