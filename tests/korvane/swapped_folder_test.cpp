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
#include "sample_folder.h"

namespace korvane_test {
namespace {

constexpr const char* kSwap = "mv shared/sub shared/sub.moved && ln -s ../outside shared/sub";
// The other user of a shared folder, who owns sub and swaps it.
constexpr uid_t kOther = 4321;

struct SwapCase {
  const char* what;
  bool walk;                         // -r on shared, else each file of sub named
  std::vector<std::string> options;  // -j and the like
  std::string call;                  // paused before its nth call
  int nth;
  int files;
};

class KorvaneSwappedFolder : public SampleFolderTest {
 protected:
  // The folder outside holds the same names, in another page, so a read of it shows in detect.
  const std::string outside_ = *Iconv(text_, "UTF-8", "WINDOWS-1257");

  // Where the run is made: in a tree of the user's own (the user swapping sub too); and, for
  // root, in a sticky folder open to all (as /tmp is) where another user owns sub and swaps it
  // for a link to root's own folder.
  static std::vector<bool> Setups() {
    if (::geteuid() == 0) {
      return {false, true};
    }
    return {false};
  }

  // shared/a0.txt, and names.size() files in shared/sub, each also in outside/ (the owner's
  // alone).
  void Plant(const std::vector<std::string>& names, bool sticky) {
    sticky_ = sticky;
    WriteFile("shared/a0.txt", bytes_);
    for (const std::string& name : names) {
      WriteFile("shared/sub/" + name, bytes_);
      WriteFile("outside/" + name, outside_, 0600);
      if (sticky) {
        ASSERT_EQ(::chown(PathOf("shared/sub/" + name).c_str(), kOther, kOther), 0);
      }
    }
    if (sticky) {
      ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
      ASSERT_EQ(::chmod(PathOf("shared").c_str(), 01777), 0);
      ASSERT_EQ(::chown(PathOf("shared/sub").c_str(), kOther, kOther), 0);
      ASSERT_EQ(::chmod(PathOf("outside").c_str(), 0700), 0);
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
  RunResult RunSwapped(const std::vector<std::string>& args, const std::string& call,
                       int nth) const {
    const std::string other = std::to_string(kOther);
    return Run(args, PausedAt(call, nth,
                              sticky_ ? "setpriv --reuid=" + other + " --regid=" + other +
                                            " --clear-groups sh -c '" + kSwap + "'"
                                      : std::string(kSwap)));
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
      if (ReadFile("shared/sub.moved/" + name) != converted ||
          (sticky_ && StatOf("shared/sub.moved/" + name).st_uid != kOther)) {
        movedWrong.push_back(name);
      }
    }
    EXPECT_EQ(outsideChanged, std::vector<std::string>{});
    EXPECT_EQ(movedWrong, std::vector<std::string>{});
    EXPECT_EQ(Listing("outside").size(), names.size());
    if (sticky_) {
      EXPECT_EQ(StatOf("shared/sub").st_uid, kOther) << "the other user's link";
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }

  void ExpectSwapsSteerNothing(const std::string& command, const std::vector<SwapCase>& cases);

  bool sticky_ = false;
};

// Each case in each setup: convert makes of sub what it makes of the tree left alone (and of
// shared/a0.txt in a walk); detect prints what it prints of the tree left alone.
void KorvaneSwappedFolder::ExpectSwapsSteerNothing(const std::string& command,
                                                   const std::vector<SwapCase>& cases) {
  const bool convert = command == "convert";
  for (const bool sticky : Setups()) {
    for (const SwapCase& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(sticky ? "root in a sticky folder" : "the user's own tree");
      Clear();
      const std::vector<std::string> names = Numbered(c.files);
      Plant(names, sticky);
      std::vector<std::string> args = {command};
      if (convert) {
        args.insert(args.end(), {"--to", "utf-8"});
      }
      args.insert(args.end(), c.options.begin(), c.options.end());
      std::string out = convert && c.walk ? "shared/a0.txt: cp775 -> utf-8\n" : "";
      if (c.walk) {
        args.insert(args.end(), {"-r", "shared"});
      }
      for (const std::string& name : names) {
        if (!c.walk) {
          args.push_back("shared/sub/" + name);
        }
        out += "shared/sub/" + name + ": cp775 -> utf-8\n";
      }
      if (!convert) {
        const auto alone = Run(args);
        ASSERT_EQ(alone.status, 0) << alone;
        ASSERT_NE(alone.out.find("\tcp775\t"), std::string::npos) << alone;
        out = alone.out;
      }
      EXPECT_TRUE(Printed(RunSwapped(args, c.call, c.nth), 0, out));
      ExpectOnlyTheTreeTouched(names, convert ? text_ : bytes_);
      if (convert && c.walk) {
        EXPECT_EQ(ReadFile("shared/a0.txt"), text_);
      }
    }
  }
}

// -r on one thread: swapped after the first file of sub is renamed into place, before the
// second is opened. On 16: swapped while many names are in the queue of the threads.
TEST_F(KorvaneSwappedFolder, AFolderSwappedMidWalkSteersNothing) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  ExpectSwapsSteerNothing("convert", {
                                         {"one thread", true, {"-j", "1"}, "renameat", 1, 2},
                                         {"16 threads", true, {"-j", "16"}, "openat", 100, 600},
                                     });
}

// Named files share their folder's one resolution: the names after the swap are still reached
// through the folder held, not through the link now at their path.
TEST_F(KorvaneSwappedFolder, AFolderSwappedBetweenNamedFilesSteersNothing) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  ExpectSwapsSteerNothing("convert", {
                                         {"one thread", false, {"-j", "1"}, "renameat", 0, 2},
                                         {"16 threads", false, {"-j", "16"}, "openat", 100, 600},
                                     });
}

// detect reads through the same folders: what it prints of a tree swapped under it is what it
// prints of the tree left alone, and nothing of the folder outside.
TEST_F(KorvaneSwappedFolder, DetectSeesTheTreeItWasIn) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  ExpectSwapsSteerNothing("detect",
                          {
                              {"-r on one thread", true, {"-j", "1"}, "close", 3, 10},
                              {"named on one thread", false, {"-j", "1"}, "close", 3, 10},
                              {"-r on 16 threads", true, {"-j", "16"}, "openat", 100, 600},
                              {"named on 16 threads", false, {"-j", "16"}, "openat", 100, 600},
                          });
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

// The swap at every point of a run: before each call, one at a time, that the walk or the replace
// makes. Wherever it falls, the folder outside is neither read for converting nor written, each
// file of sub is converted where it now is or left (a walk that meets the link never follows it),
// every line says so, and nothing the run made is left behind.
TEST_F(KorvaneSwappedFolder, ASwapAtAnyPointLeavesTheFolderOutsideAlone) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  const std::vector<std::string> names = Numbered(3);
  for (const bool sticky : Setups()) {
    SCOPED_TRACE(sticky ? "root in a sticky folder" : "the user's own tree");
    for (const char* call :
         {"openat", "openat2", "fstat", "fstatat", "readdir", "read", "renameat", "fsync"}) {
      // Up the calls of the run until the step no longer runs: the run made fewer such calls.
      for (int nth = 0;; ++nth) {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
        Clear();
        Plant(names, sticky);
        const auto result =
            RunSwapped({"convert", "-j", "1", "-r", "--to", "utf-8", "shared"}, call, nth);
        if (!S_ISLNK(StatOf("shared/sub").st_mode)) {
          EXPECT_TRUE(Printed(result, 0,
                              "shared/a0.txt: cp775 -> utf-8\n"
                              "shared/sub/f0000.txt: cp775 -> utf-8\n"
                              "shared/sub/f0001.txt: cp775 -> utf-8\n"
                              "shared/sub/f0002.txt: cp775 -> utf-8\n"));
          break;
        }
        ASSERT_TRUE(result.exited) << result;
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.err, "");
        // Swapped before the walk listed shared, the folder is met under its new name.
        const std::string folder = result.out.find("shared/sub.moved/") != std::string::npos
                                       ? "shared/sub.moved/"
                                       : "shared/sub/";
        std::string out = "shared/a0.txt: cp775 -> utf-8\n";
        for (const std::string& name : names) {
          EXPECT_EQ(ReadFile("outside/" + name), outside_) << name;
          const std::string now = ReadFile("shared/sub.moved/" + name);
          if (now == text_) {
            out += folder + name + ": cp775 -> utf-8\n";
          } else {
            EXPECT_EQ(now, bytes_) << name;
          }
        }
        EXPECT_EQ(result.out, out);
        EXPECT_EQ(ReadFile("shared/a0.txt"), text_);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        if (::testing::Test::HasFailure()) {
          return;
        }
      }
    }
  }
}

// A link met in a walk leads in or out by where it arrives, whatever way it takes there: through a
// link to a folder inside the tree, by an absolute name, out of the tree and back in, through
// another link. detect and convert judge alike.
TEST_F(KorvaneSwappedFolder, ALinkMetInAWalkIsJudgedByWhereItArrives) {
  ONLY_ON_POSIX_HOST("symbolic links");
  WriteFile("tree/sub/a.txt", bytes_);
  WriteFile("tree2/x.txt", bytes_);
  WriteFile("outside/x.txt", bytes_, 0600);
  const std::string tree = PathOf("tree").string();
  struct Link {
    const char* name;
    std::string target;
    bool inside;
  };
  const Link links[] = {
      {"abs.txt", tree + "/sub/a.txt", true}, {"back.txt", "../tree/sub/a.txt", true},
      {"chain.txt", "rel.txt", true},         {"out.txt", PathOf("outside/x.txt").string(), false},
      {"rel.txt", "sub/a.txt", true},         {"sibling.txt", "../tree2/x.txt", false},
      {"via.txt", "alias/a.txt", true},
  };
  ASSERT_EQ(::symlink("sub", PathOf("tree/alias").c_str()), 0);
  for (const Link& link : links) {
    ASSERT_EQ(::symlink(link.target.c_str(), PathOf(std::string("tree/") + link.name).c_str()), 0);
  }
  const auto alone = Run({"detect", "tree/sub/a.txt"});
  ASSERT_EQ(alone.status, 0) << alone;
  const std::string verdict = alone.out.substr(alone.out.find('\t'));
  // In byte order of the names, tree/sub/a.txt before tree/via.txt; the first name of a.txt is
  // converted, the others are the same file.
  std::string detected;
  std::string converted;
  for (const Link& link : links) {
    const std::string path = std::string("tree/") + link.name;
    if (path == "tree/via.txt") {
      detected += "tree/sub/a.txt" + verdict;
      converted += "tree/sub/a.txt: same file as tree/abs.txt, already done\n";
    }
    detected +=
        link.inside ? path + verdict : path + "\tskipped\tlink to a file outside the folder\n";
    converted += !link.inside        ? path + ": link to a file outside the folder, skipped\n"
                 : converted.empty() ? path + ": cp775 -> utf-8 (dry run)\n"
                                     : path + ": same file as tree/abs.txt, already done\n";
  }
  EXPECT_TRUE(Printed(Run({"detect", "-r", "tree"}), 1, detected));
  EXPECT_TRUE(Printed(Run({"convert", "-n", "-r", "--to", "utf-8", "tree"}), 1, converted));
  EXPECT_EQ(ReadFile("outside/x.txt"), bytes_);
}

}  // namespace
}  // namespace korvane_test
