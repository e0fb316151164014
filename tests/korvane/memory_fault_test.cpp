// A fault no step expects (memory running out, here one allocation made to fail by the preload
// shim tests/support/alloc_fault_shim.cpp) is the error of the file it met, or of the run: the
// run goes on with the other files and ends with status 2, the file keeps its bytes (or, past its
// rename, holds the whole conversion) and no temporary is left beside it.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "sample_text.h"
#include "scratch_folder.h"

namespace {

using korvane_test::Iconv;
using korvane_test::kPages;
using korvane_test::SampleText;

class KorvaneMemoryFault : public korvane_test::ScratchFolderTest {
 protected:
  // Six files: enough for --sync=batch to flush a batch of them together.
  const std::vector<std::string> names_ = {"tree/a.txt", "tree/b.txt", "tree/c.txt",
                                           "tree/d.txt", "tree/e.txt", "tree/f.txt"};
  const std::string text_ = SampleText(kPages[5]);
  const std::string bytes_ = *Iconv(text_, "UTF-8", "CP775");

  void WriteTree(std::size_t files) const {
    Clear();
    for (std::size_t i = 0; i < files; ++i) {
      WriteFile(names_[i], bytes_);
    }
  }

#ifdef KORVANE_ALLOC_SHIM
  // The nth allocation the thread converting b.txt makes after its first write to b.txt's
  // temporary fails.
  korvane_test::RunResult RunWithFault(const std::string& nth, const std::string& threads,
                                       const std::string& sync = "each") const {
    korvane_test::RunOptions options;
    options.environment = korvane_test::PreloadEntries(KORVANE_ALLOC_SHIM);
    options.environment.emplace_back("KORVANE_ALLOC_FAULT_PATH=b.txt.korvane-");
    options.environment.emplace_back("KORVANE_ALLOC_FAULT_NTH=" + nth);
    return Run({"convert", "-j", threads, "-r", "--sync=" + sync, "-t", "utf-8", "tree"}, options);
  }
#endif
};

TEST_F(KorvaneMemoryFault, AFileThatRunsOutOfMemoryKeepsItsBytesAndTheOthersAreConverted) {
#ifndef KORVANE_ALLOC_SHIM
  GTEST_SKIP() << "the allocation shim reaches only a native build";
#else
  // On the thread that walks the tree, and on a worker.
  for (const char* threads : {"1", "2"}) {
    WriteTree(3);
    const auto result = RunWithFault("0", threads);
    EXPECT_TRUE(result.exited && result.status == 2) << threads << result;
    EXPECT_EQ(result.out, "tree/a.txt: cp775 -> utf-8\ntree/c.txt: cp775 -> utf-8\n") << threads;
    EXPECT_EQ(result.err, "korvane: tree/b.txt: out of memory (std::bad_alloc), not converted\n")
        << threads;
    EXPECT_TRUE(korvane_test::SameBytes(bytes_, ReadFile("tree/b.txt"))) << threads;
    EXPECT_EQ(ReadFile("tree/a.txt"), text_) << threads;
    EXPECT_EQ(ReadFile("tree/c.txt"), text_) << threads;
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{names_.begin(), names_.begin() + 3}))
        << threads;
  }
#endif
}

// Wherever the fault falls (the conversion's last steps, its rename, a batch's flush and renames,
// the next file's, the walk), it is said, the status is 2, each file holds its old bytes or its
// whole conversion, and no temporary is left.
TEST_F(KorvaneMemoryFault, AFaultAnywhereIsSaidAndLeavesEveryFileWhole) {
#ifndef KORVANE_ALLOC_SHIM
  GTEST_SKIP() << "the allocation shim reaches only a native build";
#else
  const std::set<std::string> files(names_.begin(), names_.end());
  for (const char* sync : {"each", "batch"}) {
    for (const char* threads : {"1", "2"}) {
      for (int nth = 0; nth < 60; ++nth) {
        const std::string what = std::string("--sync=") + sync + " -j " + threads +
                                 ", allocation " + std::to_string(nth);
        WriteTree(names_.size());
        const auto result = RunWithFault(std::to_string(nth), threads, sync);
        ASSERT_TRUE(result.exited) << what << result;
        if (result.err.empty()) {
          // Past the run's last allocation: nothing failed.
          EXPECT_EQ(result.status, 0) << what << result;
          continue;
        }
        EXPECT_EQ(result.status, 2) << what << result;
        EXPECT_NE(result.err.find("out of memory"), std::string::npos) << what << result;
        EXPECT_EQ(result.err.find("temporary"), std::string::npos) << what << result;
        for (const std::string& name : names_) {
          const std::string now = ReadFile(name);
          EXPECT_TRUE(now == bytes_ || now == text_) << what << ": " << name;
        }
        EXPECT_EQ(RegularFiles(), files) << what << result;
      }
    }
  }
#endif
}

}  // namespace
