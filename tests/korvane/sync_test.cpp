// --sync: each value converts the same tree to the same bytes, flushing as it promises; the
// flushes are counted at the calls themselves (the fault shim's steps mark each one), and a flush
// that fails keeps its file from being renamed, so no name is given to data not on the disk. With
// batch, a tree's files go in batches of up to 32, each flushed with one flush of the file system
// before any of its renames; a batch of fewer than four flushes each file.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "sample_text.h"
#include "scratch_folder.h"
#include "staged_race.h"

namespace {

using korvane_test::FailedCall;
using korvane_test::Iconv;
using korvane_test::kPages;
using korvane_test::PauseStep;
using korvane_test::Printed;
using korvane_test::SampleText;

#ifdef KORVANE_FAULT_SHIM
#define NEEDS_SHIM() ONLY_ON_POSIX_HOST("the fault shim")
constexpr const char* kShim = KORVANE_FAULT_SHIM;
#else
#define NEEDS_SHIM() GTEST_SKIP() << "the fault shim reaches only a native build"
constexpr const char* kShim = "";
#endif

constexpr const char* kFlushCalls = "fsync,fdatasync,syncfs";
// More steps than any run here flushes: the count of marks left is the count of flushes.
constexpr int kCountedFlushes = 9;

class KorvaneSync : public korvane_test::ScratchFolderTest {
 protected:
  const std::string text_ = SampleText(kPages[5]);
  const std::string bytes_ = *Iconv(text_, "UTF-8", "CP775");
  const std::vector<std::string> files_ = {"d/a.txt", "d/b.txt", "d/sub/c.txt"};

  void WriteTree() const {
    for (const std::string& name : files_) {
      WriteFile(name, bytes_);
    }
  }

  korvane_test::RunResult RunWith(const std::string& sync, const std::string& threads,
                                  const std::vector<PauseStep>& steps,
                                  const FailedCall& fault = {}) const {
    korvane_test::RunOptions options;
    options.environment = korvane_test::StagedEntries(kShim, steps, fault);
    return Run({"convert", "-j", threads, "-r", "--sync=" + sync, "--to", "utf-8", "d"}, options);
  }

  // Steps that leave a mark flushN beside the tree at the Nth flush, for N up to the count.
  static std::vector<PauseStep> CountingSteps() {
    std::vector<PauseStep> steps;
    steps.reserve(kCountedFlushes);
    for (int n = 0; n < kCountedFlushes; ++n) {
      steps.push_back({.call = kFlushCalls, .nth = n, .run = "touch flush" + std::to_string(n)});
    }
    return steps;
  }

  int Marks() const {
    int marks = 0;
    while (marks < kCountedFlushes && Exists("flush" + std::to_string(marks))) {
      ++marks;
    }
    return marks;
  }
};

// Each value on one thread and on four: the same lines and bytes, and as many flushes as it
// promises (three files in two folders): each, the file and its folder for every file; batch,
// every file and each folder once; none, nothing.
TEST_F(KorvaneSync, EachValueConvertsTheTreeWithTheFlushesItPromises) {
  NEEDS_SHIM();
  struct Case {
    const char* sync;
    int flushes;
  };
  for (const Case& c : {Case{"each", 6}, Case{"batch", 5}, Case{"none", 0}}) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.sync) + ", -j " + threads);
      Clear();
      WriteTree();
      const auto result = RunWith(c.sync, threads, CountingSteps());
      EXPECT_TRUE(Printed(result, 0,
                          "d/a.txt: cp775 -> utf-8\n"
                          "d/b.txt: cp775 -> utf-8\n"
                          "d/sub/c.txt: cp775 -> utf-8\n"));
      for (const std::string& name : files_) {
        EXPECT_EQ(ReadFile(name), text_) << name;
      }
      EXPECT_EQ(Marks(), c.flushes);
      EXPECT_EQ(Listing("d"), (std::set<std::string>{"a.txt", "b.txt", "sub", "sub/c.txt"}));
    }
  }
}

// With every flush failing, each and batch rename nothing: each file keeps its original and says
// why; none never flushes and converts them all.
TEST_F(KorvaneSync, AFileWhoseFlushFailsIsNeverRenamed) {
  NEEDS_SHIM();
  for (const char* sync : {"each", "batch"}) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(sync) + ", -j " + threads);
      Clear();
      WriteTree();
      const auto result = RunWith(sync, threads, {}, {.call = kFlushCalls, .error = EIO});
      ASSERT_TRUE(result.exited);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      for (const std::string& name : files_) {
        EXPECT_EQ(ReadFile(name), bytes_) << name;
        EXPECT_NE(result.err.find("korvane: " + name + ": cannot replace it: Input/output error\n"),
                  std::string::npos)
            << result.err;
      }
      EXPECT_EQ(Listing("d"), (std::set<std::string>{"a.txt", "b.txt", "sub", "sub/c.txt"}));
    }
  }
  Clear();
  WriteTree();
  const auto result = RunWith("none", "4", {}, {.call = kFlushCalls, .error = EIO});
  EXPECT_EQ(result.status, 0) << result.err;
  for (const std::string& name : files_) {
    EXPECT_EQ(ReadFile(name), text_) << name;
  }
}

// batch: the folder's one flush, after its files' renames, fails. The files were renamed and are
// told as converted; the folder is named with the failure, and the status says it.
TEST_F(KorvaneSync, AFolderFlushThatFailsIsReported) {
  NEEDS_SHIM();
  WriteFile("d/a.txt", bytes_);
  WriteFile("d/b.txt", bytes_);
  // One thread: the temporaries' flushes are the first two, the folder's the third.
  const auto result = RunWith("batch", "1", {}, {.call = kFlushCalls, .error = EIO, .nth = 2});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "d/a.txt: cp775 -> utf-8\nd/b.txt: cp775 -> utf-8\n");
  EXPECT_NE(result.err.find("korvane: d/: cannot flush the folder to disk"), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile("d/a.txt"), text_);
  EXPECT_EQ(ReadFile("d/b.txt"), text_);
}

// A batch of files: written, one flush of the file system (before which not one of them is
// renamed), then the renames, then the folder's flush once; 40 files are a batch of 32 and one of
// 8 (on four threads flushed side by side, in either order). A flush of the file system that fails
// renames nothing of its batch, each file saying why, and the other batch goes on.
TEST_F(KorvaneSync, ABatchIsFlushedOnceBeforeAnyOfItsRenames) {
  NEEDS_SHIM();
  constexpr int kFiles = 40;
  const auto name = [](int i) { return "d/f" + std::to_string(10 + i) + ".txt"; };
  const auto writeTree = [&] {
    for (int i = 0; i < kFiles; ++i) {
      WriteFile(name(i), bytes_);
    }
  };
  std::string lines;
  for (int i = 0; i < kFiles; ++i) {
    lines += name(i) + ": cp775 -> utf-8\n";
  }
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + threads);
    Clear();
    writeTree();
    // (Up to nine steps: five count, more than the three flushes due.)
    std::vector<PauseStep> steps = CountingSteps();
    steps.resize(5);
    // At the first batch's flush its 32 temporaries are there and every file is as it was (on
    // one thread).
    steps.push_back({.call = "syncfs",
                     .nth = 0,
                     .run = "ls -a d | grep -c '[.]korvane-' > temporaries; cat d/*.txt | cmp -s - "
                            "all.orig && touch unrenamed"});
    std::string all;
    for (int i = 0; i < kFiles; ++i) {
      all += bytes_;
    }
    WriteFile("all.orig", all);
    const auto result = RunWith("batch", threads, steps);
    EXPECT_TRUE(Printed(result, 0, lines));
    EXPECT_EQ(Marks(), 3);  // the two batches' flushes and the folder's
    // (On four threads the other batch may be flushed and renamed while the step looks.)
    if (std::string_view(threads) == "1") {
      EXPECT_EQ(ReadFile("temporaries"), "32\n");
      EXPECT_TRUE(Exists("unrenamed"));
    }
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(ReadFile(name(i)), text_) << name(i);
    }
  }
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("the first flush failing, -j ") + threads);
    Clear();
    writeTree();
    const auto result = RunWith("batch", threads, {}, {.call = "syncfs", .error = EIO, .nth = 0});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 2);
    // The batch whose flush failed: the first, or on four threads perhaps the second.
    const bool firstFailed = ReadFile(name(0)) == bytes_;
    if (std::string_view(threads) == "1") {
      EXPECT_TRUE(firstFailed);
    }
    std::string renamed;
    for (int i = 0; i < kFiles; ++i) {
      if ((i < 32) == firstFailed) {
        EXPECT_EQ(ReadFile(name(i)), bytes_) << name(i);
        EXPECT_NE(
            result.err.find("korvane: " + name(i) + ": cannot replace it: Input/output error\n"),
            std::string::npos)
            << result.err;
      } else {
        EXPECT_EQ(ReadFile(name(i)), text_) << name(i);
        renamed += name(i) + ": cp775 -> utf-8\n";
      }
    }
    EXPECT_EQ(result.out, renamed);
    for (const std::string& entry : Listing("d")) {
      EXPECT_EQ(entry.find(".korvane-"), std::string::npos) << entry;
    }
  }
}

// A value it does not know is a usage error, and nothing is touched.
TEST_F(KorvaneSync, AnUnknownValueIsAUsageError) {
  WriteTree();
  const auto result = Run({"convert", "-r", "--sync=later", "--to", "utf-8", "d"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(ReadFile("d/a.txt"), bytes_);
}

}  // namespace
