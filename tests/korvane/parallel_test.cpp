// Any number of threads prints the same bytes and leaves the same files: records come in walk
// order (names sorted within a folder, then the command line's order), whatever order the
// threads finish in; a second name of a file is still told as one, and an interrupt still tells
// of every file done and leaves the others whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sample_text.h"
#include "scratch_folder.h"

namespace {

using korvane_test::Iconv;
using korvane_test::kPages;
using korvane_test::SampleText;

class KorvaneParallel : public korvane_test::ScratchFolderTest {
 protected:
  // A tree of some hundreds of files of every kind, large and small, so that threads finish out
  // of order; names that are not UTF-8 and a FIFO where the host has them.
  void WriteMixedTree(const std::string& root) const {
    const std::string prose = SampleText(kPages[5]);
    for (int i = 0; i < 240; ++i) {
      const std::string folder = root + "/d" + std::to_string(i % 7) + "/";
      const std::string name = folder + "f" + std::to_string(i);
      const auto& page = kPages[static_cast<std::size_t>(i) % kPages.size()];
      switch (i % 6) {
        case 0:
          WriteFile(name + ".txt", *Iconv(SampleText(page), "UTF-8", page.iconv));
          break;
        case 1:
          WriteFile(name + ".txt", SampleText(page));
          break;
        case 2:
          WriteFile(name + ".txt", "Labas \xE8ia.\n");
          break;
        case 3:
          WriteFile(name + ".bin", std::string("\0\x01\x02", 3));
          break;
        case 4: {
          // Some large files, which take a thread longer than their neighbours.
          std::string large;
          while (large.size() < (std::size_t{1} << 18)) {
            large += prose;
          }
          WriteFile(name + ".txt", *Iconv(large, "UTF-8", "CP775"));
          break;
        }
        default:
          WriteFile(name + ".txt", "plain " + std::to_string(i) + "\n");
          break;
      }
    }
    if (!korvane_test::kWindowsBinary) {
      WriteFile(root + "/d1/n\xFF\xFE.txt", "a\n");
      ASSERT_EQ(::mkfifo(PathOf(root + "/d2/fifo").c_str(), 0644), 0);
    }
  }
};

TEST_F(KorvaneParallel, DetectPrintsTheSameBytesWithOneThreadAndWithFifteen) {
  WriteMixedTree("tree");
  WriteFile("single.txt", "single\n");
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, {"--json"}, {"-0"}, {"--quick"}}) {
    std::vector<std::string> args = {"detect", "-r"};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {"single.txt", "tree", "missing.txt", "tree/d3"});
    std::vector<std::string> one = args;
    one.insert(one.begin() + 1, {"-j", "1"});
    std::vector<std::string> many = args;
    many.insert(many.begin() + 1, {"-j", "15"});
    const auto first = Run(one);
    const auto second = Run(many);
    const std::string shown = form.empty() ? "plain" : form.front();
    EXPECT_EQ(first.status, 2) << shown << "\n" << first;
    EXPECT_GT(first.out.size(), 10000u) << shown;
    EXPECT_TRUE(korvane_test::SameBytes(first.out, second.out)) << shown;
    EXPECT_EQ(first.err, second.err) << shown;
    EXPECT_EQ(first.status, second.status) << shown;
  }
}

TEST_F(KorvaneParallel, ConvertLeavesTheSameFilesAndPrintsTheSameBytesWithOneThreadAndWithFifteen) {
  for (const char* copy : {"one", "many"}) {
    WriteMixedTree(std::string(copy) + "/tree");
    WriteFile(std::string(copy) + "/tree/d0/kept.txt.orig", "already here\n");
    WriteFile(std::string(copy) + "/tree/d0/kept.txt",
              *Iconv(SampleText(kPages[5]), "UTF-8", "CP775"));
    if (!korvane_test::kWindowsBinary) {
      // Second names of one file, met before and after it in the walk.
      std::filesystem::create_hard_link(PathOf(std::string(copy) + "/tree/d3/f3.bin"),
                                        PathOf(std::string(copy) + "/tree/d0/a-link.bin"));
      std::filesystem::create_hard_link(PathOf(std::string(copy) + "/tree/d0/f0.txt"),
                                        PathOf(std::string(copy) + "/tree/d6/z-link.txt"));
      std::filesystem::create_symlink("../d1/f1.txt",
                                      PathOf(std::string(copy) + "/tree/d5/link.txt"));
    }
  }
  // The same command on each copy; the second's output read as if it named the first.
  const auto run = [this](const std::string& copy, const char* threads) {
    auto result = Run({"convert", "-j", threads, "-r", "-t", "utf-8", "-b", ".orig", copy + "/tree",
                       copy + "/tree/d2", "missing.txt"});
    for (std::string* stream : {&result.out, &result.err}) {
      for (std::size_t at = 0; (at = stream->find(copy + "/", at)) != std::string::npos;) {
        stream->replace(at, copy.size(), "copy");
      }
    }
    return result;
  };
  const auto a = run("one", "1");
  const auto b = run("many", "15");
  EXPECT_EQ(a.status, 2) << a;
  EXPECT_NE(a.out.find("same file as"), std::string::npos) << a;
  EXPECT_TRUE(korvane_test::SameBytes(a.out, b.out));
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(a.status, b.status);
  const auto left = RegularFiles();
  std::map<std::string, std::string> files[2];
  for (const std::string& name : left) {
    const bool isOne = name.rfind("one/", 0) == 0;
    files[isOne ? 0 : 1][name.substr(name.find('/') + 1)] = ReadFile(name);
  }
  EXPECT_EQ(files[0].size(), files[1].size());
  EXPECT_TRUE(files[0] == files[1]);
}

TEST_F(KorvaneParallel, ARunShortOfThreadsGoesOnWithThoseItHas) {
  ONLY_ON_POSIX_HOST("POSIX threads");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "the fault shim reaches only a native build";
#else
  const std::string bytes = *Iconv(SampleText(kPages[5]), "UTF-8", "CP775");
  const std::string text = SampleText(kPages[5]);
  std::string expected;
  for (int i = 0; i < 12; ++i) {
    expected += "tree/f" + std::to_string(10 + i) + ".txt: cp775 -> utf-8\n";
  }
  // The threads asked for are the workers' (the interrupt watch needs none of its own).
  struct Case {
    const char* nth;
    const char* what;
  };
  for (const Case& c : {Case{"0", "no worker"}, Case{"1", "one worker of four"},
                        Case{"2", "two workers of four"}, Case{"-1", "no thread at all"}}) {
    Clear();
    for (int i = 0; i < 12; ++i) {
      WriteFile("tree/f" + std::to_string(10 + i) + ".txt", bytes);
    }
    korvane_test::RunOptions options;
    options.environment = korvane_test::PreloadEntries(KORVANE_FAULT_SHIM);
    options.environment.emplace_back("KORVANE_FAULT_CALL=pthread_create");
    options.environment.emplace_back(std::string("KORVANE_FAULT_NTH=") + c.nth);
    options.environment.emplace_back("KORVANE_FAULT_ERRNO=" + std::to_string(EAGAIN));
    const auto result = Run({"convert", "-j", "4", "-r", "-t", "utf-8", "tree"}, options);
    EXPECT_TRUE(result.exited && result.status == 0) << c.what << result;
    EXPECT_EQ(result.out, expected) << c.what;
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(ReadFile("tree/f" + std::to_string(10 + i) + ".txt"), text) << c.what;
    }
    // detect as well, its lines those of one thread.
    const auto detected = Run({"detect", "-j", "4", "-r", "tree"}, options);
    const auto alone = Run({"detect", "-j", "1", "-r", "tree"});
    EXPECT_TRUE(detected.exited && detected.status == alone.status) << c.what << detected;
    EXPECT_EQ(detected.out, alone.out) << c.what;
  }
#endif
}

TEST_F(KorvaneParallel, ThreadsAreBoundByTheOpenFileLimit) {
  ONLY_ON_POSIX_HOST("RLIMIT_NOFILE");
  const std::string bytes = *Iconv(SampleText(kPages[5]), "UTF-8", "CP775");
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "tree/f" + std::to_string(100 + i) + ".txt";
    WriteFile(name, bytes);
    expected += name + ": cp775 -> utf-8\n";
  }
  // 1024 threads would hold far more than 64 files open at once.
  korvane_test::RunOptions options;
  options.open_file_limit = 64;
  const auto result = Run({"convert", "-j", "1024", "-r", "-t", "utf-8", "tree"}, options);
  EXPECT_TRUE(result.exited && result.status == 0) << result;
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
}

TEST_F(KorvaneParallel, AnInterruptTellsOfEveryFileDoneAndLeavesTheOthersWhole) {
  ONLY_ON_POSIX_HOST("POSIX signals");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "the fault shim reaches only a native build";
#else
  const std::string bytes = *Iconv(SampleText(kPages[5]), "UTF-8", "CP775");
  const std::string text = SampleText(kPages[5]);
  constexpr int kFiles = 400;
  for (int i = 0; i < kFiles; ++i) {
    WriteFile("tree/f" + std::to_string(1000 + i) + ".txt", bytes);
  }
  // Ctrl-C while one thread waits before the ninth flush to disk of a batch of files, the
  // others going on: of eight threads one has flushed before, so its batch is renamed, and the
  // batch that waits is left whole.
  korvane_test::RunOptions options;
  options.environment = korvane_test::PreloadEntries(KORVANE_FAULT_SHIM);
  options.environment.emplace_back("KORVANE_PAUSE_CALL=syncfs");
  options.environment.emplace_back("KORVANE_PAUSE_NTH=8");
  options.environment.emplace_back("KORVANE_PAUSE_RUN=kill -INT $PPID");
  const auto result = Run({"convert", "-j", "8", "-r", "-t", "utf-8", "tree"}, options);
  ASSERT_TRUE(result.signaled) << result;
  EXPECT_EQ(result.signal, SIGINT);
  std::size_t converted = 0;
  std::string expected;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "tree/f" + std::to_string(1000 + i) + ".txt";
    const std::string now = ReadFile(name);
    if (now == text) {
      ++converted;
      expected += name + ": cp775 -> utf-8\n";
    } else {
      EXPECT_TRUE(korvane_test::SameBytes(bytes, now)) << name;
    }
  }
  // The files done are told, in walk order; the rest were never begun or were left whole.
  EXPECT_GE(converted, 10u);
  EXPECT_LT(converted, static_cast<std::size_t>(kFiles));
  EXPECT_EQ(result.out, expected);
  for (const std::string& name : Listing()) {
    EXPECT_EQ(name.find(".korvane-"), std::string::npos) << name;
  }
#endif
}

TEST_F(KorvaneParallel, AnInterruptedDetectWritesTheLineOfEveryFileDoneInOrder) {
  ONLY_ON_POSIX_HOST("POSIX signals");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "the fault shim reaches only a native build";
#else
  // Enough files that the other threads cannot finish them all before the watch acts on the
  // signal, however the machine schedules them; should they all the same, the run shows nothing.
  for (int i = 0; i < 2000; ++i) {
    WriteFile("tree/f" + std::to_string(10000 + i) + ".txt", "plain " + std::to_string(i) + "\n");
  }
  const auto whole = Run({"detect", "-j", "1", "-r", "tree"});
  ASSERT_EQ(whole.status, 0) << whole;
  korvane_test::RunOptions options;
  options.environment = korvane_test::PreloadEntries(KORVANE_FAULT_SHIM);
  options.environment.emplace_back("KORVANE_PAUSE_CALL=read");
  options.environment.emplace_back("KORVANE_PAUSE_NTH=150");
  options.environment.emplace_back("KORVANE_PAUSE_RUN=kill -INT $PPID");
  const auto result = Run({"detect", "-j", "8", "-r", "tree"}, options);
  ASSERT_TRUE(result.signaled) << result;
  EXPECT_EQ(result.signal, SIGINT);
  // Whole lines of files done, in walk order: lines of the full run's output, in its order
  // (the files in hand when the signal came are not begun, or done and told).
  ASSERT_FALSE(result.out.empty());
  if (result.out == whole.out) {
    GTEST_SKIP() << "every file was done before the signal was acted on";
  }
  EXPECT_EQ(result.out.back(), '\n');
  std::size_t from = 0;
  for (std::size_t at = 0; at < result.out.size();) {
    const std::size_t end = result.out.find('\n', at) + 1;
    const std::string line = result.out.substr(at, end - at);
    const std::size_t found = whole.out.find(line, from);
    ASSERT_NE(found, std::string::npos) << line;
    EXPECT_TRUE(found == 0 || whole.out[found - 1] == '\n') << line;
    from = found + line.size();
    at = end;
  }
#endif
}

}  // namespace
