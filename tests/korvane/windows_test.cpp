// What Windows leaves to the program itself: wildcards on the command line, which cmd hands on
// as typed, and the files that refuse a rename over them there (the read-only attribute, a
// program holding the file open without delete sharing). Skipped for a POSIX build, where the
// shell expands the wildcards and neither refusal exists.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "sample_folder.h"
#include "wine_console.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace korvane_test {
namespace {

constexpr const char* kWindowsOnly =
    "the shell expands wildcards and renames over any file on POSIX";

class KorvaneWindows : public Utf8LocaleTest {
 protected:
  // The names a detect run printed, in order.
  static std::vector<std::string> NamesOf(const RunResult& result) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < result.out.size()) {
      const std::size_t end = result.out.find('\n', at);
      const std::string line = result.out.substr(at, end - at);
      names.push_back(line.substr(0, line.find('\t')));
      at = end == std::string::npos ? result.out.size() : end + 1;
    }
    return names;
  }
};

TEST_F(KorvaneWindows, WildcardsStandForTheNamesOfTheirFolder) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  for (const char* name : {"b.txt", "a.txt", "c.TXT", "ąžuolas.txt", "a.txtx", ".paslėptas.txt",
                           "sub/f.txt", "sub/g.dat", "du žodžiai/h.txt"}) {
    WriteFile(name, bytes_);
  }
  struct Case {
    std::string argument;
    std::vector<std::string> names;
  };
  // Sorted; the folder part as typed; a name starting with a dot is hidden, as `dir` and the
  // shell leave it out; `*.txt` is not `*.txtx`, whatever an 8.3 name would match.
  const std::vector<Case> cases = {
      {"*.txt", {"a.txt", "b.txt", "c.TXT", "ąžuolas.txt"}},
      {"?.TXT", {"a.txt", "b.txt", "c.TXT"}},
      {"sub\\*", {"sub\\f.txt", "sub\\g.dat"}},
      {"sub/*.txt", {"sub/f.txt"}},
      {"ą*", {"ąžuolas.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const auto detected = Run({"detect", c.argument});
    EXPECT_EQ(detected.status, 0) << detected;
    EXPECT_EQ(NamesOf(detected), c.names) << detected;
  }
  // Each pattern stands for its own names, as in the shell: a file two of them match comes twice.
  const auto both = Run({"detect", "a*", "*.TXT"});
  EXPECT_EQ(NamesOf(both),
            (std::vector<std::string>{"a.txt", "a.txtx", "a.txt", "b.txt", "c.TXT", "ąžuolas.txt"}))
      << both;
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".senas", "*.txt"}), 0,
                      "a.txt: cp775 -> utf-8\nb.txt: cp775 -> utf-8\nc.TXT: cp775 -> utf-8\n"
                      "ąžuolas.txt: cp775 -> utf-8\n"));
  EXPECT_TRUE(SameBytes(text_, ReadFile("ąžuolas.txt")));
  EXPECT_TRUE(SameBytes(bytes_, ReadFile("a.txtx")));
}

TEST_F(KorvaneWindows, APatternMatchingNothingOrQuotedIsAName) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("du žodžiai/h.txt", bytes_);
  WriteFile("a.txt", bytes_);
  // Nothing matches: said as for a name that is not there.
  const auto missing = Run({"detect", "nieko.txt"});
  const auto none = Run({"detect", "nieko*.txt"});
  EXPECT_EQ(none.status, missing.status) << none;
  EXPECT_EQ(none.out, "") << none;
  ASSERT_EQ(missing.err.rfind("korvane: nieko.txt: ", 0), 0u) << missing;
  EXPECT_EQ(none.err, "korvane: nieko*.txt: " + missing.err.substr(20)) << none;
  // An argument with a blank reaches the program quoted: the `*` in it stays a letter.
  const auto quoted = Run({"detect", "du žodžiai/*.txt"});
  EXPECT_EQ(quoted.status, 2) << quoted;
  EXPECT_EQ(quoted.out, "") << quoted;
  EXPECT_EQ(quoted.err.rfind("korvane: du žodžiai/*.txt: ", 0), 0u) << quoted;
  const auto literal = Run({"detect", "du žodžiai/h.txt"});
  EXPECT_EQ(NamesOf(literal), std::vector<std::string>{"du žodžiai/h.txt"}) << literal;
  // A wildcard in a folder's part is not expanded: only the last component is.
  const auto folderPart = Run({"detect", "d*/h.txt"});
  EXPECT_EQ(folderPart.status, 2) << folderPart;
}

TEST_F(KorvaneWindows, AReadOnlyFileIsLeftAsItIs) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  const std::vector<std::vector<std::string>> runs = {
      {"convert", "--to", "utf-8", "-b", ".senas", "laiškas.txt"},
      {"convert", "--to", "utf-8", "laiškas.txt"},
      {"convert", "-n", "--to", "utf-8", "-b", ".senas", "laiškas.txt"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[2]);
    Clear();
    WriteFile("laiškas.txt", bytes_, 0444);
    EXPECT_TRUE(Printed(Run(args), 1, "laiškas.txt: read-only, not converted\n"));
    EXPECT_TRUE(SameBytes(bytes_, ReadFile("laiškas.txt")));
    EXPECT_EQ(ModeOf("laiškas.txt"), 0444u);
    EXPECT_EQ(Listing(), std::set<std::string>{"laiškas.txt"});
  }
}

// Folders past the 260 characters of a plain Windows path: walked, read and replaced there, the
// names printed as given.
TEST_F(KorvaneWindows, FoldersDeeperThanAPlainPathAllows) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  for (const std::size_t length : {300U, 1000U}) {
    SCOPED_TRACE(length);
    Clear();
    std::string folder = "gilus";
    for (int part = 0; folder.size() < length; ++part) {
      folder += "/šakelė-" + std::to_string(part) + std::string(40, 'a');
    }
    const std::string file = folder + "/laiškas.txt";
    WriteFile(file, bytes_);
    WriteFile("kitas.txt", bytes_);  // in the current folder, never in the deep one's listing
    const std::string shown = Walked(file);
    const auto detected = Run({"detect", "-r", "gilus"});
    EXPECT_EQ(detected.status, 0) << detected;
    EXPECT_EQ(detected.err, "") << detected;
    EXPECT_EQ(detected.out.rfind(shown + "\tcp775\t", 0), 0u) << detected;
    EXPECT_EQ(NamesOf(detected), std::vector<std::string>{shown}) << detected;
    EXPECT_TRUE(Printed(Run({"convert", "-r", "--to", "utf-8", "-b", ".senas", "gilus"}), 0,
                        shown + ": cp775 -> utf-8\n"));
    EXPECT_TRUE(SameBytes(text_, ReadFile(file)));
    EXPECT_TRUE(SameBytes(bytes_, ReadFile(file + ".senas")));
    // Named on the command line, in the form Windows users type.
    EXPECT_TRUE(Printed(Run({"convert", "--from", "utf-8", "--to", "cp775", shown}), 0,
                        shown + ": utf-8 -> cp775\n"));
    EXPECT_TRUE(SameBytes(bytes_, ReadFile(file)));
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{file, file + ".senas", "kitas.txt"}));
  }
}

#ifdef KORVANE_LAUNCHER
// What the program leaves on a terminal that Wine makes its console (standard output and error
// both), and its exit status.
ConsoleRun OnConsole(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  std::vector<std::string> words = {KORVANE_LAUNCHER, KORVANE_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return OnWineConsole(folder, words, KORVANE_WINEPREFIX);
}

// On a console the names read as typed, whatever its code page (the C locale's 437 here): the
// text goes to it in UTF-16, not as UTF-8 bytes the console would read in its code page.
TEST_F(KorvaneWindows, NamesReadRightOnTheConsole) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("ąžuolas.txt", bytes_);
  WriteFile("Šiauliai/laiškas.txt", bytes_);
  const auto [seen, status] =
      OnConsole(Folder(), {"detect", "-r", "ąžuolas.txt", "Šiauliai", "nėra.txt"});
  EXPECT_EQ(status, 2) << seen;
  for (const char* shown : {"ąžuolas.txt", "Šiauliai\\laiškas.txt", "korvane: nėra.txt: "}) {
    EXPECT_NE(seen.find(shown), std::string::npos) << shown << " in:\n" << seen;
  }
}
#endif

#ifdef KORVANE_HOLD_OPEN
// The Windows name of a path below "/": Wine's drive Z:.
std::string DosPath(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Starts the holder (hold_open_win32.c) on a file of the scratch folder and waits until it holds
// it; `seen` (a name there) makes it share the file's deletion and save what it reads there.
pid_t Hold(const std::filesystem::path& folder, const std::string& name,
           const std::string& seen = {}) {
  ::setenv("WINEPREFIX", KORVANE_WINEPREFIX, 1);
  ::setenv("WINEDEBUG", "-all", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  std::vector<std::string> words = {KORVANE_LAUNCHER, KORVANE_HOLD_OPEN, DosPath((folder / name)),
                                    DosPath((folder / "signals/ready")),
                                    DosPath((folder / "signals/release"))};
  if (!seen.empty()) {
    words.push_back(DosPath((folder / seen)));
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t holder = 0;
  EXPECT_EQ(::posix_spawn(&holder, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  while (holder > 0 && !std::filesystem::exists((folder / "signals/ready"))) {
    if (::waitpid(holder, &status, WNOHANG) != 0) {
      ADD_FAILURE() << "the holder ended early: " << status;
      return -1;
    }
    ::usleep(10'000);
  }
  return holder;
}

// Lets the holder go; whether it ended well.
bool Release(const std::filesystem::path& folder, pid_t holder) {
  std::ofstream(folder / "signals/release").flush();
  int status = 0;
  return holder > 0 && ::waitpid(holder, &status, 0) == holder && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST_F(KorvaneWindows, AFileHeldOpenWithoutDeleteSharingIsLeftAsItIs) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("laiškas.txt", bytes_);
  MakeFolder("signals");
  const pid_t holder = Hold(Folder(), "laiškas.txt");
  ASSERT_GT(holder, 0);
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    std::vector<std::string> args = {"convert", "--to", "utf-8", "-b", ".senas", "laiškas.txt"};
    if (dryRun) {
      args.insert(args.begin() + 1, "-n");
    }
    EXPECT_TRUE(Printed(Run(args), 1, "laiškas.txt: open in another program, not converted\n"));
    EXPECT_TRUE(SameBytes(bytes_, ReadFile("laiškas.txt")));
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{"laiškas.txt", "signals/ready"}));
  }
  EXPECT_TRUE(Release(Folder(), holder));
  // Nothing was left behind to refuse the next run.
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".senas", "laiškas.txt"}), 0,
                      "laiškas.txt: cp775 -> utf-8\n"));
  EXPECT_TRUE(SameBytes(bytes_, ReadFile("laiškas.txt.senas")));
}

// A program that shares the file's deletion (as most editors and viewers do) and reads it
// meanwhile. Windows 10 1709 and later replace it by a rename with POSIX semantics: the name is
// the new file at once and the program goes on reading the old one, as on POSIX. Wine and older
// systems (and file systems without that rename) refuse the plain rename over a file open
// elsewhere: the run then says so and leaves the file as it was, and once the program lets go
// nothing it made stands in the next run's way.
TEST_F(KorvaneWindows, AFileHeldOpenWithDeleteSharingIsReplacedOrLeftWhole) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("laiškas.txt", bytes_);
  MakeFolder("signals");
  const pid_t holder = Hold(Folder(), "laiškas.txt", "signals/seen");
  ASSERT_GT(holder, 0);
  const auto first = Run({"convert", "--to", "utf-8", "-b", ".senas", "laiškas.txt"});
  const bool replaced = first.status == 0;
  if (replaced) {
    EXPECT_TRUE(Printed(first, 0, "laiškas.txt: cp775 -> utf-8\n"));
    EXPECT_TRUE(SameBytes(text_, ReadFile("laiškas.txt")));
  } else {
    EXPECT_EQ(first.status, 2) << first;
    EXPECT_EQ(first.out, "") << first;
    EXPECT_EQ(first.err.rfind("korvane: laiškas.txt: cannot replace it: ", 0), 0u) << first;
    EXPECT_TRUE(SameBytes(bytes_, ReadFile("laiškas.txt")));
  }
  EXPECT_TRUE(Release(Folder(), holder));
  EXPECT_TRUE(SameBytes(bytes_, ReadFile("signals/seen")));
  if (!replaced) {
    EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".senas", "laiškas.txt"}), 0,
                        "laiškas.txt: cp775 -> utf-8\n"));
  }
  EXPECT_TRUE(SameBytes(text_, ReadFile("laiškas.txt")));
  EXPECT_TRUE(SameBytes(bytes_, ReadFile("laiškas.txt.senas")));
  EXPECT_EQ(RegularFiles(),
            (std::set<std::string>{"laiškas.txt", "laiškas.txt.senas", "signals/ready",
                                   "signals/release", "signals/seen"}));
}
#endif

// The filter knows its standard output is the file it reads by the file's identity
// (FILE_ID_INFO, which Wine gives for a stream it got from a descriptor, where the by-handle
// information fails), and a copy with the same bytes is another file.
TEST_F(KorvaneWindows, TheFilterKnowsItsOwnOutputByTheFilesIdentity) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same file" : "a copy");
    Clear();
    WriteFile("f.txt", bytes_);
    WriteFile("g.txt", bytes_);
    const int in = ::open(PathOf("f.txt").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(PathOf(same ? "f.txt" : "g.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    RunOptions options;
    options.environment = {"LC_ALL=C.UTF-8"};
    options.stdin_fd = in;
    options.stdout_fd = out;
    const auto result = ScratchFolderTest::Run({"convert", "--to", "utf-8", "-"}, options);
    ::close(in);
    ::close(out);
    EXPECT_TRUE(result.exited) << result;
    if (same) {
      EXPECT_EQ(result.status, 1) << result;
      EXPECT_EQ(result.err, "korvane: input is output\n") << result;
      EXPECT_TRUE(SameBytes(bytes_, ReadFile("f.txt")));
    } else {
      EXPECT_EQ(result.status, 0) << result;
      EXPECT_TRUE(SameBytes(text_, ReadFile("g.txt")));
      EXPECT_TRUE(SameBytes(bytes_, ReadFile("f.txt")));
    }
  }
}

}  // namespace
}  // namespace korvane_test
