// A folder swapped for a link while korvane is inside it: another user renames `shared/sub` and
// puts a link to a folder outside in its place. Every name is reached through folders korvane
// holds, so the run goes on in the folder it was in (now `shared/sub.moved`) and the folder
// outside is never read or written. The swap is made certain by the fault shim, which pauses the
// program before a chosen call while a shell step swaps the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "sample_text.h"
#include "scratch_folder.h"

namespace {

using korvane_test::Iconv;
using korvane_test::kPages;
using korvane_test::Printed;
using korvane_test::SampleText;

constexpr const char* kSwap = "mv shared/sub shared/sub.moved && ln -s ../outside shared/sub";

class KorvaneSwappedFolder : public korvane_test::ScratchFolderTest {
 protected:
  const std::string text_ = SampleText(kPages[5]);
  const std::string bytes_ = *Iconv(text_, "UTF-8", "CP775");
  // The folder outside holds the same names, in another page, so a read of it shows in detect.
  const std::string outside_ = *Iconv(text_, "UTF-8", "WINDOWS-1257");

  // shared/a0.txt, and names.size() files in shared/sub, each also in outside/ (the owner's
  // alone).
  void Plant(const std::vector<std::string>& names) const {
    WriteFile("shared/a0.txt", bytes_);
    for (const std::string& name : names) {
      WriteFile("shared/sub/" + name, bytes_);
      WriteFile("outside/" + name, outside_, 0600);
    }
  }

  static std::vector<std::string> Numbered(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      const std::string number = std::to_string(i);
      // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::string&&.
      std::string name = "f";
      name.append(4 - number.size(), '0').append(number).append(".txt");
      names.push_back(std::move(name));
    }
    return names;
  }

  // The run, paused before the nth call to `call` while the folder is swapped.
  korvane_test::RunResult RunSwapped(const std::vector<std::string>& args, const std::string& call,
                                     int nth) const {
    korvane_test::RunOptions options;
#ifdef KORVANE_FAULT_SHIM
    options.environment = korvane_test::PreloadEntries(KORVANE_FAULT_SHIM);
#endif
    options.environment.push_back("KORVANE_PAUSE_CALL=" + call);
    options.environment.push_back("KORVANE_PAUSE_NTH=" + std::to_string(nth));
    options.environment.push_back(std::string("KORVANE_PAUSE_RUN=") + kSwap);
    return Run(args, options);
  }

  // The swap happened (else the run proved nothing), the folder outside is as it was, and the
  // files korvane was among are in the folder moved, as `converted`.
  void ExpectOnlyTheTreeTouched(const std::vector<std::string>& names,
                                const std::string& converted) const {
    ASSERT_TRUE(S_ISLNK(StatOf("shared/sub").st_mode)) << "the step did not run";
    std::vector<std::string> outsideChanged;
    std::vector<std::string> movedWrong;
    for (const std::string& name : names) {
      if (ReadFile("outside/" + name) != outside_ || ModeOf("outside/" + name) != 0600) {
        outsideChanged.push_back(name);
      }
      if (ReadFile("shared/sub.moved/" + name) != converted) {
        movedWrong.push_back(name);
      }
    }
    EXPECT_EQ(outsideChanged, std::vector<std::string>{});
    EXPECT_EQ(movedWrong, std::vector<std::string>{});
    EXPECT_EQ(Listing("outside").size(), names.size());
    for (const std::string& name : Listing()) {
      EXPECT_EQ(name.find(".korvane-"), std::string::npos) << name;
    }
  }
};

#ifdef KORVANE_FAULT_SHIM
#define NEEDS_SHIM()
#else
#define NEEDS_SHIM() GTEST_SKIP() << "the fault shim reaches only a native build"
#endif

struct SwapCase {
  const char* what;
  std::vector<std::string> options;  // -j and the like
  std::string call;                  // paused before its nth call
  int nth;
  int files;
};

// -r on one thread: swapped after the first file of sub is renamed into place, before the
// second is opened. On 16: swapped while many names are in the queue of the threads.
TEST_F(KorvaneSwappedFolder, AFolderSwappedMidWalkSteersNothing) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  const SwapCase cases[] = {
      {"one thread", {"-j", "1"}, "renameat", 1, 2},
      {"16 threads", {"-j", "16"}, "openat", 100, 600},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    const std::vector<std::string> names = Numbered(c.files);
    Plant(names);
    std::vector<std::string> args = {"convert", "-r", "--to", "utf-8"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.emplace_back("shared");
    std::string out = "shared/a0.txt: cp775 -> utf-8\n";
    for (const std::string& name : names) {
      out += "shared/sub/" + name + ": cp775 -> utf-8\n";
    }
    EXPECT_TRUE(Printed(RunSwapped(args, c.call, c.nth), 0, out));
    ExpectOnlyTheTreeTouched(names, text_);
    EXPECT_EQ(ReadFile("shared/a0.txt"), text_);
  }
}

// Named files share their folder's one resolution: the names after the swap are still reached
// through the folder held, not through the link now at their path.
TEST_F(KorvaneSwappedFolder, AFolderSwappedBetweenNamedFilesSteersNothing) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  const SwapCase cases[] = {
      {"one thread", {"-j", "1"}, "renameat", 0, 2},
      {"16 threads", {"-j", "16"}, "openat", 100, 600},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    const std::vector<std::string> names = Numbered(c.files);
    Plant(names);
    std::vector<std::string> args = {"convert", "--to", "utf-8"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string out;
    for (const std::string& name : names) {
      args.push_back("shared/sub/" + name);
      out += "shared/sub/" + name + ": cp775 -> utf-8\n";
    }
    EXPECT_TRUE(Printed(RunSwapped(args, c.call, c.nth), 0, out));
    ExpectOnlyTheTreeTouched(names, text_);
  }
}

// detect reads through the same folders: what it prints of a tree swapped under it is what it
// prints of the tree left alone, and nothing of the folder outside.
TEST_F(KorvaneSwappedFolder, DetectSeesTheTreeItWasIn) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  struct Case {
    const char* what;
    bool walk;
    std::vector<std::string> options;
    std::string call;
    int nth;
    int files;
  };
  const Case cases[] = {
      {"-r on one thread", true, {"-j", "1"}, "close", 3, 10},
      {"named on one thread", false, {"-j", "1"}, "close", 3, 10},
      {"-r on 16 threads", true, {"-j", "16"}, "openat", 100, 600},
      {"named on 16 threads", false, {"-j", "16"}, "openat", 100, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    const std::vector<std::string> names = Numbered(c.files);
    Plant(names);
    std::vector<std::string> args = {"detect"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (c.walk) {
      args.insert(args.end(), {"-r", "shared"});
    } else {
      for (const std::string& name : names) {
        args.push_back("shared/sub/" + name);
      }
    }
    const auto alone = Run(args);
    ASSERT_EQ(alone.status, 0) << alone;
    ASSERT_NE(alone.out.find("\tcp775\t"), std::string::npos) << alone;
    EXPECT_TRUE(Printed(RunSwapped(args, c.call, c.nth), 0, alone.out));
    ExpectOnlyTheTreeTouched(names, bytes_);
  }
}

// A link in the middle of a named path is followed only where its owner owns the folder it leads
// to, as a link at the end is: a link another user planted steers no run of root.
TEST_F(KorvaneSwappedFolder, ALinkInANamedPathIsFollowedOnlyForItsOwner) {
  ONLY_ON_POSIX_HOST("owners");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving links other owners needs root";
  }
  const std::vector<std::string> names = {"a.txt"};
  WriteFile("outside/a.txt", outside_, 0600);
  MakeFolder("shared");
  ASSERT_EQ(::symlink("../outside", PathOf("shared/sub").c_str()), 0);
  ASSERT_EQ(::lchown(PathOf("shared/sub").c_str(), 1234, 1234), 0);
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "shared/sub/a.txt"}), 1,
                      "shared/sub/a.txt: link owned by another user than its target, skipped\n"));
  EXPECT_TRUE(Printed(Run({"convert", "-r", "--to", "utf-8", "shared/sub"}), 1,
                      "shared/sub: link owned by another user than its target, skipped\n"));
  EXPECT_TRUE(Printed(Run({"detect", "shared/sub/a.txt"}), 1,
                      "shared/sub/a.txt\tskipped\tlink owned by another user than its target\n"));
  EXPECT_EQ(ReadFile("outside/a.txt"), outside_);
  // The owner's own link is the owner's own path.
  ASSERT_EQ(::lchown(PathOf("shared/sub").c_str(), 0, 0), 0);
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "shared/sub/a.txt"}), 0,
                      "shared/sub/a.txt: windows-1257 -> utf-8\n"));
  EXPECT_EQ(ReadFile("outside/a.txt"), text_);
}

}  // namespace
