// korvane and its standard streams: closed when it starts, lost during the run (a full disk, a
// reader gone, a reader that stops and goes away), or a file of the tree it converts; and a
// signal sent to one thread of a run on several. Nothing the program writes for the user lands
// in a file it converts, every file is its original or its whole conversion, no temporary stays,
// and what the run says of the files it renamed is true.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "sample_text.h"
#include "scratch_folder.h"

namespace {

using korvane_test::Iconv;
using korvane_test::kPages;
using korvane_test::SampleText;

constexpr const char* kConverted = ": cp775 -> utf-8";
constexpr const char* kLineLost = ": converted, its line lost";
constexpr const char* kLeftForTheLoss = ": standard output lost, the file is left as it was";
constexpr const char* kLeftForTheSignal = ": interrupted, the file is left as it was";
// The files of a tree that --sync=batch, the default, writes, flushes to disk with one flush of
// the file system and only then renames, at most; the runs here hold the open file limit that
// lets a batch be this full.
constexpr std::size_t kFlushedTogether = 32;

// The lines of a text, without their ends.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.emplace_back(text.substr(at, end - at));
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines;
}

// The names of the lines that are "PREFIX NAME SUFFIX" (the prefix empty for a line of standard
// output, "korvane: " for a message).
std::set<std::string> NamesIn(std::string_view text, std::string_view prefix,
                              std::string_view suffix) {
  std::set<std::string> names;
  for (const std::string& line : LinesOf(text)) {
    if (line.starts_with(prefix) && line.ends_with(suffix)) {
      names.insert(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
  }
  return names;
}

class KorvaneStreams : public korvane_test::ScratchFolderTest {
 protected:
  // `count` files in tree/, each with bytes of its own, in CP775.
  void WriteTree(int count) {
    original_.clear();
    converted_.clear();
    for (int i = 0; i < count; ++i) {
      const std::string name = "tree/f" + std::to_string(100 + i) + ".txt";
      const std::string text = SampleText(kPages[5]) + "Eilutė " + std::to_string(i) + ".\n";
      original_[name] = *Iconv(text, "UTF-8", "CP775");
      converted_[name] = text;
      WriteFile(name, original_[name]);
    }
  }

  // Each file is its original or its whole conversion; the names of those converted.
  std::set<std::string> Converted(const std::string& what) const {
    std::set<std::string> converted;
    for (const auto& [name, bytes] : original_) {
      const std::string now = ReadFile(name);
      if (now == converted_.at(name)) {
        converted.insert(name);
      } else {
        EXPECT_TRUE(korvane_test::SameBytes(bytes, now)) << what << ": " << name;
      }
    }
    return converted;
  }

  // The first `count` files of the tree, in the order the walk takes them.
  std::set<std::string> FirstOfTheWalk(std::size_t count) const {
    std::set<std::string> first;
    for (const auto& [name, bytes] : original_) {
      if (first.size() == count) {
        break;
      }
      first.insert(name);
    }
    return first;
  }

  bool NoTemporaryLeft() const {
    for (const std::string& name : Listing()) {
      if (name.find(".korvane-") != std::string::npos) {
        return false;
      }
    }
    return true;
  }

  // Every message is one of `allowed` (whole lines) or a file's line "korvane: NAME SUFFIX" for
  // a file of the tree not converted.
  void OnlyMessages(const std::string& err, const std::set<std::string>& allowed,
                    std::string_view suffix, const std::set<std::string>& converted,
                    const std::string& what) const {
    for (const std::string& line : LinesOf(err)) {
      if (allowed.contains(line)) {
        continue;
      }
      const std::set<std::string> named = NamesIn(line, "korvane: ", suffix);
      ASSERT_EQ(named.size(), 1u) << what << ": " << line;
      EXPECT_TRUE(original_.contains(*named.begin())) << what << ": " << line;
      EXPECT_FALSE(converted.contains(*named.begin())) << what << ": " << line;
    }
  }

  std::map<std::string, std::string> original_;
  std::map<std::string, std::string> converted_;
};

#ifdef KORVANE_FAULT_SHIM
#define NEEDS_SHIM()
#else
#define NEEDS_SHIM() GTEST_SKIP() << "the fault shim reaches only a native build"
#define KORVANE_FAULT_SHIM ""  // never preloaded: each use follows NEEDS_SHIM
#endif

// Started with standard output or error closed, a run's own lines never land in a file it
// converts (a temporary would otherwise take descriptor 1 or 2). Closed standard output is lost
// output: the run stops and names each file it renamed. The threads make the descriptors of
// files come and go while lines are written.
TEST_F(KorvaneStreams, ClosedStandardStreamsNeverReachAFileItConverts) {
  ONLY_ON_POSIX_HOST("descriptors 0, 1 and 2");
  // More files than the threads hold in flight (two batches of 32 a thread), so that some are
  // never started whatever the timing: the first line lost comes before the last file.
  struct Case {
    const char* what;
    std::vector<int> closed;
    const char* threads;
    int files;
  };
  for (const Case& c : {Case{"standard output closed", {1}, "4", 300},
                        Case{"standard output closed, 16 threads", {1}, "16", 1100},
                        Case{"standard error closed", {2}, "4", 300},
                        Case{"all three closed", {0, 1, 2}, "4", 300}}) {
    Clear();
    WriteTree(c.files);
    // Messages among the files, written while temporaries are open.
    std::vector<std::string> args = {"convert", "-j", c.threads, "-t", "utf-8"};
    for (const auto& [name, bytes] : original_) {
      args.push_back(name);
      args.push_back("missing-" + name.substr(5));
    }
    korvane_test::RunOptions options;
    options.closed_streams = c.closed;
    const auto result = Run(args, options);
    EXPECT_TRUE(result.exited && result.status == 2) << c.what << "\n" << result;
    const std::set<std::string> converted = Converted(c.what);
    EXPECT_TRUE(NoTemporaryLeft()) << c.what;
    if (c.closed == std::vector<int>{2}) {
      EXPECT_EQ(converted.size(), original_.size()) << c.what;
      EXPECT_EQ(NamesIn(result.out, "", kConverted), converted) << c.what;
    } else if (c.closed == std::vector<int>{1}) {
      EXPECT_LT(converted.size(), original_.size()) << c.what;
      EXPECT_EQ(NamesIn(result.err, "korvane: ", kLineLost), converted) << c.what;
      EXPECT_NE(result.err.find("korvane: standard output lost: Bad file descriptor\n"),
                std::string::npos)
          << c.what << "\n"
          << result;
    }
  }
}

// Standard output lost: the run starts no more files, each file in hand is finished or left
// whole, no temporary stays, the run ends with status 2 and "standard output lost", and every
// file renamed whose line could not be written is named. The first line is written once the
// first batch of files is renamed, so the tree holds more than the batches four threads have in
// flight (two each).
TEST_F(KorvaneStreams, LostStandardOutputStopsTheRunAndNamesEveryFileItRenamed) {
  ONLY_ON_POSIX_HOST("/dev/full and SIGPIPE");
  constexpr int kFiles = 300;
  struct Way {
    const char* what;
    bool full;
    bool readerGone;
    bool pipeSignalIgnored;
    const char* why;
  };
  for (const Way& way :
       {Way{"a full disk", true, false, false, "No space left on device"},
        Way{"the reader gone", false, true, false, "Broken pipe"},
        Way{"the reader gone, SIGPIPE ignored", false, true, true, "Broken pipe"}}) {
    for (const char* threads : {"1", "4"}) {
      const std::string what = std::string(way.what) + ", -j " + threads;
      Clear();
      WriteTree(kFiles);
      korvane_test::RunOptions options;
      options.stdout_to_dev_full = way.full;
      options.stdout_reader_gone = way.readerGone;
      options.broken_pipe_ignored = way.pipeSignalIgnored;
      const auto result = Run({"convert", "-j", threads, "-r", "-t", "utf-8", "tree"}, options);
      EXPECT_TRUE(result.exited && result.status == 2) << what << "\n" << result;
      const std::set<std::string> converted = Converted(what);
      EXPECT_TRUE(NoTemporaryLeft()) << what;
      // No line reached standard output: each file renamed is named in the messages.
      EXPECT_FALSE(converted.empty()) << what;
      EXPECT_LT(converted.size(), original_.size()) << what;
      if (std::string_view(threads) == "1") {
        // The batch whose first line failed, and nothing after it.
        EXPECT_EQ(converted, FirstOfTheWalk(kFlushedTogether)) << what;
      }
      EXPECT_EQ(NamesIn(result.err, "korvane: ", kLineLost), converted) << what;
      const std::string lost = "korvane: standard output lost: " + std::string(way.why);
      EXPECT_NE(result.err.find(lost + "\n"), std::string::npos) << what << "\n" << result;
      std::set<std::string> allowed = {lost};
      for (const std::string& name : converted) {
        allowed.insert("korvane: " + name + kLineLost);
      }
      OnlyMessages(result.err, allowed, kLeftForTheLoss, converted, what);
    }
  }
}

// A reader that stops reading and goes away in the middle of the run (as `| head -c 1` does),
// made certain: the run pauses before a batch's flush to disk while the reader takes what was
// written and closes its end. On one thread that is the second batch's flush, so the first
// batch's lines are out; on four the fifth flush, so one thread has flushed before and its batch
// is renamed. The trees hold more files than the batches in flight till then.
TEST_F(KorvaneStreams, AReaderThatGoesAwayMidRunStopsIt) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  struct Case {
    const char* threads;
    int files;
    const char* flush;
  };
  for (const Case& c : {Case{"1", 100, "1"}, Case{"4", 600, "4"}}) {
    const char* threads = c.threads;
    const std::string what = std::string("-j ") + threads;
    Clear();
    WriteTree(c.files);
    for (const char* fifo : {"go.fifo", "gone.fifo"}) {
      ASSERT_EQ(::mkfifo(PathOf(fifo).c_str(), 0600), 0);
    }
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // The reader: waits for the word, takes what is in the pipe, closes it, says so.
    const std::string script = "read x < '" + PathOf("go.fifo").string() +
                               "'; dd iflag=nonblock of='" + PathOf("seen.txt").string() +
                               "' 2>/dev/null; exec 0<&-; echo gone > '" +
                               PathOf("gone.fifo").string() + "'";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    std::string sh = "/bin/sh";
    std::string dashC = "-c";
    std::string command = script;
    std::vector<char*> argv = {sh.data(), dashC.data(), command.data(), nullptr};
    pid_t reader = -1;
    ASSERT_EQ(::posix_spawn(&reader, "/bin/sh", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    korvane_test::RunOptions options;
    options.environment = korvane_test::PreloadEntries(KORVANE_FAULT_SHIM);
    options.environment.emplace_back("KORVANE_PAUSE_CALL=syncfs");
    options.environment.emplace_back(std::string("KORVANE_PAUSE_NTH=") + c.flush);
    options.environment.emplace_back("KORVANE_PAUSE_RUN=echo go > go.fifo; read x < gone.fifo");
    options.stdout_fd = ends[1];
    const auto result = Run({"convert", "-j", threads, "-r", "-t", "utf-8", "tree"}, options);
    ::close(ends[1]);
    ::kill(reader, SIGKILL);  // should the pause never have come
    int status = 0;
    ::waitpid(reader, &status, 0);

    EXPECT_TRUE(result.exited && result.status == 2) << what << "\n" << result;
    EXPECT_NE(result.err.find("korvane: standard output lost: Broken pipe\n"), std::string::npos)
        << what << "\n"
        << result;
    const std::set<std::string> converted = Converted(what);
    EXPECT_TRUE(NoTemporaryLeft()) << what;
    EXPECT_LT(converted.size(), original_.size()) << what;
    const std::set<std::string> told = NamesIn(ReadFile("seen.txt"), "", kConverted);
    const std::set<std::string> named = NamesIn(result.err, "korvane: ", kLineLost);
    EXPECT_FALSE(named.empty()) << what;
    for (const std::string& name : named) {
      EXPECT_TRUE(converted.contains(name) && !told.contains(name)) << what << ": " << name;
    }
    for (const std::string& name : told) {
      EXPECT_TRUE(converted.contains(name)) << what << ": " << name;
    }
    if (std::string_view(threads) == "1") {
      // On one thread nothing is written while the reader takes the pipe: each file renamed
      // was either told or named, the first batch told and the second named.
      std::set<std::string> both = told;
      both.insert(named.begin(), named.end());
      EXPECT_EQ(both, converted) << what;
      EXPECT_EQ(told, FirstOfTheWalk(kFlushedTogether)) << what;
      EXPECT_EQ(converted, FirstOfTheWalk(2 * kFlushedTogether)) << what;
    }
  }
}

// The filter and detect lose their output the same way: status 2 and the same message.
TEST_F(KorvaneStreams, TheFilterAndDetectStopOnLostOutputToo) {
  ONLY_ON_POSIX_HOST("/dev/full and SIGPIPE");
  WriteTree(300);
  const std::string bytes = original_.begin()->second;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool full;
    const char* why;
  };
  for (const Case& c :
       {Case{"the filter, a full disk",
             {"convert", "--to", "utf-8", "-"},
             true,
             "No space left on device"},
        Case{
            "the filter, the reader gone", {"convert", "--to", "utf-8", "-"}, false, "Broken pipe"},
        Case{"detect, a full disk", {"detect", "-r", "tree"}, true, "No space left on device"},
        Case{"detect, the reader gone",
             {"detect", "-j", "4", "-r", "tree"},
             false,
             "Broken pipe"}}) {
    korvane_test::RunOptions options = korvane_test::WithStdin(bytes);
    options.stdout_to_dev_full = c.full;
    options.stdout_reader_gone = !c.full;
    const auto result = Run(c.args, options);
    EXPECT_TRUE(result.exited && result.status == 2) << c.what << "\n" << result;
    EXPECT_EQ(result.err, "korvane: standard output lost: " + std::string(c.why) + "\n") << c.what;
  }
  EXPECT_EQ(Converted("after the filter and detect").size(), 0u);
}

// The run's own output in the tree it walks (`> d/log.txt`, `2> d/err.txt`) is skipped with a
// line: it is neither read nor rewritten, so no line written to it is lost.
TEST_F(KorvaneStreams, TheRunsOwnOutputIsNeitherReadNorRewritten) {
  ONLY_ON_POSIX_HOST("descriptors as files");
  const std::string bytes = *Iconv(SampleText(kPages[5]), "UTF-8", "CP775");
  for (const char* threads : {"1", "4"}) {
    const std::string what = std::string("-j ") + threads;
    for (const char* stream : {"out", "err"}) {
      const std::string log = std::string("d/log-") + stream + ".txt";
      const std::string shownWhat = what + ", standard " + stream;
      Clear();
      for (const char* name : {"d/a.txt", "d/m.txt", "d/z.txt"}) {
        WriteFile(name, bytes);
      }
      WriteFile(log, "");
      const int fd = ::open(PathOf(log).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      const ino_t inode = StatOf(log).st_ino;
      korvane_test::RunOptions options;
      (std::string_view(stream) == "out" ? options.stdout_fd : options.stderr_fd) = fd;
      // A missing name first, so that standard error holds a line before the walk meets it.
      const auto result = Run(
          {"convert", "-j", threads, "-r", "--line-ends", "crlf", "-t", "utf-8", "missing", "d"},
          options);
      ::close(fd);
      EXPECT_TRUE(result.exited && result.status == 2) << shownWhat << "\n" << result;
      EXPECT_EQ(StatOf(log).st_ino, inode) << shownWhat;
      const std::string out = std::string_view(stream) == "out" ? ReadFile(log) : result.out;
      const std::string err = std::string_view(stream) == "err" ? ReadFile(log) : result.err;
      EXPECT_EQ(err, "korvane: missing: No such file or directory\n") << shownWhat;
      const std::vector<std::string> lines = LinesOf(out);
      ASSERT_EQ(lines.size(), 4u) << shownWhat << "\n" << out;
      EXPECT_EQ(lines[0].rfind("d/a.txt: cp775 -> utf-8", 0), 0u) << shownWhat;
      EXPECT_EQ(lines[1], log + ": the run's own output, skipped") << shownWhat;
      EXPECT_EQ(lines[2].rfind("d/m.txt: cp775 -> utf-8", 0), 0u) << shownWhat;
      EXPECT_EQ(lines[3].rfind("d/z.txt: cp775 -> utf-8", 0), 0u) << shownWhat;
      EXPECT_EQ(out.find('\r'), std::string::npos) << shownWhat;
      EXPECT_TRUE(NoTemporaryLeft()) << shownWhat;
    }
    // detect does not read it either.
    Clear();
    WriteFile("d/a.txt", bytes);
    WriteFile("d/log.txt", "");
    const int fd = ::open(PathOf("d/log.txt").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    korvane_test::RunOptions options;
    options.stdout_fd = fd;
    const auto detected = Run({"detect", "-j", threads, "-r", "d"}, options);
    ::close(fd);
    EXPECT_TRUE(detected.exited && detected.status == 1) << what << "\n" << detected;
    const std::vector<std::string> lines = LinesOf(ReadFile("d/log.txt"));
    ASSERT_EQ(lines.size(), 2u) << what;
    EXPECT_EQ(lines[0].rfind("d/a.txt\tcp775\t", 0), 0u) << what;
    EXPECT_EQ(lines[1], "d/log.txt\tskipped\tthe run's own output") << what;
  }
}

// A signal sent to one worker thread of a run on several (tgkill), not to the process, is seen:
// the run stops as for one sent to the process, the file in hand when it came is finished or left
// whole, and no backup or temporary stays that its line does not account for. The pause step
// sends it to the thread that paused, before the backup link (the signals held till its line)
// and before a batch's flush to disk (the signals open; the fifth flush, so one of the four
// threads has flushed before and its batch is renamed, while the batch paused is left whole).
TEST_F(KorvaneStreams, ASignalToOneWorkerThreadStopsTheRunTruthfully) {
  ONLY_ON_POSIX_HOST("POSIX threads and signals");
  NEEDS_SHIM();
#ifdef KORVANE_THREAD_SIGNAL
  constexpr int kFiles = 200;
  struct Case {
    const char* call;
    const char* nth;
  };
  for (const Case& c : {Case{"linkat", "5"}, Case{"syncfs", "4"}}) {
    const std::string what = std::string("before ") + c.call;
    Clear();
    WriteTree(kFiles);
    korvane_test::RunOptions options;
    options.environment = korvane_test::PreloadEntries(KORVANE_FAULT_SHIM);
    options.environment.emplace_back(std::string("KORVANE_PAUSE_CALL=") + c.call);
    options.environment.emplace_back(std::string("KORVANE_PAUSE_NTH=") + c.nth);
    options.environment.emplace_back(std::string("KORVANE_PAUSE_RUN=exec ") +
                                     KORVANE_THREAD_SIGNAL + " " + std::to_string(SIGTERM));
    const auto result =
        Run({"convert", "-j", "4", "-r", "-t", "utf-8", "-b", ".orig", "tree"}, options);
    ASSERT_TRUE(result.signaled) << what << "\n" << result;
    EXPECT_EQ(result.signal, SIGTERM) << what;
    const std::set<std::string> converted = Converted(what);
    EXPECT_TRUE(NoTemporaryLeft()) << what;
    EXPECT_FALSE(converted.empty()) << what;
    EXPECT_LT(converted.size(), original_.size()) << what;
    // Each file converted is told, in walk order, and has its backup; no other file has one.
    std::string expected;
    for (const std::string& name : converted) {
      expected += name + kConverted + "\n";
    }
    EXPECT_EQ(result.out, expected) << what;
    for (const auto& [name, bytes] : original_) {
      if (converted.contains(name)) {
        EXPECT_TRUE(korvane_test::SameBytes(bytes, ReadFile(name + ".orig"))) << what << name;
      } else {
        EXPECT_FALSE(Exists(name + ".orig")) << what << ": " << name;
      }
    }
    OnlyMessages(result.err, {}, kLeftForTheSignal, converted, what);
  }
#endif
}

}  // namespace
