// A Windows program run under Wine on a terminal, which Wine makes the program's console: the
// suites see there what a user at the console would, not the bytes a redirected stream gets.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane_test {

struct ConsoleRun {
  std::string seen;  // what reached the terminal, standard output and error both
  int status = -1;   // the exit status; -1 when the program did not exit
};

// Runs the words (the launcher first) in the folder, with Wine's prefix and a UTF-8 locale.
inline ConsoleRun OnWineConsole(const std::filesystem::path& folder, std::vector<std::string> words,
                                const char* winePrefix) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    ::setenv("WINEPREFIX", winePrefix, 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (::chdir(folder.c_str()) == 0) {
      ::execv(argv[0], argv.data());
    }
    ::_exit(127);
  }
  ConsoleRun run;
  std::array<char, 4096> buffer{};
  for (ssize_t got = 0; (got = ::read(terminal, buffer.data(), buffer.size())) > 0;) {
    run.seen.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace korvane_test
