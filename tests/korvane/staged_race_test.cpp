// The checks that stand between a race and a lost file, each met by the race it is there for:
// the fault shim runs another user's or an editor's step at the exact call where it does harm
// (just after the backup link, between opening and copying the original, before the open), so
// a run without that check would lose a file, keep a wrong backup or read a file it must not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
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

class KorvaneStagedRace : public korvane_test::ScratchFolderTest {
 protected:
  const std::string text_ = SampleText(kPages[5]);
  const std::string bytes_ = *Iconv(text_, "UTF-8", "CP775");

  // The run on one thread (the steps count the calls of one thread's order), its steps staged.
  korvane_test::RunResult RunStaged(std::vector<std::string> args,
                                    [[maybe_unused]] const std::vector<PauseStep>& steps,
                                    [[maybe_unused]] const FailedCall& fault = {}) const {
    korvane_test::RunOptions options;
#ifdef KORVANE_FAULT_SHIM
    options.environment = korvane_test::StagedEntries(KORVANE_FAULT_SHIM, steps, fault);
#endif
    args.insert(args.begin() + 1, {"-j", "1"});
    return Run(args, options);
  }
};

#ifdef KORVANE_FAULT_SHIM
#define NEEDS_SHIM() ONLY_ON_POSIX_HOST("the fault shim")
#else
#define NEEDS_SHIM() GTEST_SKIP() << "the fault shim reaches only a native build"
#endif

// An editor saves by rename just after the backup link was made: the backup is the file read,
// but the name no longer is, so the run must look at the name again before its rename.
TEST_F(KorvaneStagedRace, ASaveJustAfterTheBackupLinkIsLeftToTheEditor) {
  NEEDS_SHIM();
  WriteFile("f.txt", bytes_);
  WriteFile("g.txt", bytes_);
  const auto result = RunStaged(
      {"convert", "--to", "utf-8", "-b", ".orig", "f.txt", "g.txt"},
      {{.call = "linkat", .after = true, .run = "printf 'saved\\n' > f.new && mv f.new f.txt"}});
  EXPECT_TRUE(Printed(result, 1,
                      "f.txt: changed while it was converted, not converted\n"
                      "g.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("f.txt"), "saved\n");
  EXPECT_EQ(ReadFile("g.txt"), text_);
  EXPECT_EQ(ReadFile("g.txt.orig"), bytes_);
  EXPECT_EQ(Listing(), (std::set<std::string>{"f.txt", "g.txt", "g.txt.orig"}));
}

// The backup is the file that was read, byte for byte, or there is none and the file is left as
// it is: another file put at the name while the backup is made, and the original put back once
// it is made, must not become the backup of a converted file. Linked by name, the link must be
// checked to be the file read; copied (a file system without hard links), the copy's source
// must.
TEST_F(KorvaneStagedRace, TheBackupIsTheFileReadWhateverStoodAtItsNameMeanwhile) {
  NEEDS_SHIM();
  const std::string plant = "mv f.txt f.keep && printf 'planted\\n' > f.txt";
  const std::string restore = "mv f.keep f.txt";
  struct Case {
    const char* what;
    std::vector<PauseStep> steps;
    FailedCall fault;
  };
  const Case cases[] = {
      {"linked: swapped for the link, put back after it",
       {{.call = "linkat", .run = plant}, {.call = "linkat", .after = true, .run = restore}},
       {}},
      {"copied: swapped once the link failed, put back when the copy is made",
       {{.call = "linkat", .after = true, .run = plant},
        {.call = "open,openat,openat2", .path = "f.txt.orig", .run = restore}},
       {.call = "linkat", .error = EPERM}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    WriteFile("f.txt", bytes_);
    const auto result =
        RunStaged({"convert", "--to", "utf-8", "-b", ".orig", "f.txt"}, c.steps, c.fault);
    ASSERT_TRUE(result.exited) << result;
    if (Exists("f.txt.orig")) {
      EXPECT_EQ(ReadFile("f.txt.orig"), bytes_);
    }
    if (result.status == 0) {
      // Where the backup is made from the file as opened, the swap is nothing to it.
      EXPECT_TRUE(Printed(result, 0, "f.txt: cp775 -> utf-8\n"));
      EXPECT_EQ(ReadFile("f.txt"), text_);
      EXPECT_EQ(ReadFile("f.txt.orig"), bytes_);
    } else {
      EXPECT_TRUE(Printed(result, 1, "f.txt: changed while it was converted, not converted\n"));
      EXPECT_FALSE(Exists("f.txt.orig"));
      EXPECT_NE(ReadFile("f.txt"), text_);
    }
    const std::set<std::string> listing = Listing();
    for (const std::string& name : listing) {
      EXPECT_EQ(name.find(".korvane-"), std::string::npos) << name;
    }
  }
}

// Another user swaps the named file for a link to a file they may not read, after the run looked
// at the name and before it opens it: the open follows no link, so the other file is never read
// (its words would show in a verdict's line) nor converted.
TEST_F(KorvaneStagedRace, AFileSwappedForALinkJustBeforeTheOpenIsNotFollowed) {
  NEEDS_SHIM();
  const std::vector<std::vector<std::string>> commands = {
      {"convert", "--to", "utf-8", "swapped.txt"},
      {"convert", "--to", "utf-8", "-b", ".orig", "swapped.txt"},
      {"detect", "swapped.txt"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Clear();
    WriteFile("swapped.txt", bytes_);
    WriteFile("private/secret.txt", bytes_, 0600);
    const auto result =
        RunStaged(args, {{.call = "openat,openat2",
                          .path = "swapped.txt",
                          .run = "mv swapped.txt was.txt && ln -s private/secret.txt swapped.txt"},
                         // Any descriptor of the other file read or looked at leaves a mark.
                         {.call = "read,pread,fstat,mmap",
                          .path = "private/secret.txt",
                          .run = "touch secret-opened"}});
    ASSERT_TRUE(result.exited) << result;
    EXPECT_NE(result.status, 0) << result;
    EXPECT_FALSE(Exists("secret-opened")) << result;
    EXPECT_EQ(ReadFile("private/secret.txt"), bytes_);
    EXPECT_EQ(ReadFile("was.txt"), bytes_);
    EXPECT_TRUE(S_ISLNK(StatOf("swapped.txt").st_mode));
    EXPECT_EQ(Listing(),
              (std::set<std::string>{"private", "private/secret.txt", "swapped.txt", "was.txt"}));
  }
}

// The file swapped for a FIFO after the run looked at the name and before it opens it: what was
// opened is looked at again, and is not a file.
TEST_F(KorvaneStagedRace, AFileSwappedForAFifoJustBeforeTheOpenIsSkipped) {
  NEEDS_SHIM();
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"convert", "--to", "utf-8", "swapped.txt"}, "swapped.txt: not a regular file, skipped\n"},
      {{"detect", "swapped.txt"}, "swapped.txt\tskipped\tnot a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Clear();
    WriteFile("swapped.txt", bytes_);
    const auto result =
        RunStaged(c.args, {{.call = "openat,openat2",
                            .path = "swapped.txt",
                            .run = "mv swapped.txt was.txt && mkfifo swapped.txt"}});
    EXPECT_TRUE(Printed(result, 1, c.out));
    EXPECT_TRUE(S_ISFIFO(StatOf("swapped.txt").st_mode));
    EXPECT_EQ(ReadFile("was.txt"), bytes_);
    EXPECT_EQ(Listing(), (std::set<std::string>{"swapped.txt", "was.txt"}));
  }
}

// A folder whose name begins with the walked folder's name is not inside it: a link from tree to
// tree2 leads out of the tree.
TEST_F(KorvaneStagedRace, ALinkToASiblingFolderWithTheSameBeginningLeadsOut) {
  ONLY_ON_POSIX_HOST("symbolic links");
  WriteFile("tree/in.txt", bytes_);
  WriteFile("tree2/x.txt", bytes_);
  WriteFile("tree/sub/y.txt", bytes_);
  std::filesystem::create_symlink("../tree2/x.txt", PathOf("tree/out.txt"));
  std::filesystem::create_symlink("../../tree2/x.txt", PathOf("tree/sub/deep.txt"));
  std::filesystem::create_symlink("../in.txt", PathOf("tree/sub/back.txt"));
  EXPECT_TRUE(Printed(Run({"convert", "-j", "1", "-r", "--to", "utf-8", "tree"}), 1,
                      "tree/in.txt: cp775 -> utf-8\n"
                      "tree/out.txt: link to a file outside the folder, skipped\n"
                      "tree/sub/back.txt: same file as tree/in.txt, already done\n"
                      "tree/sub/deep.txt: link to a file outside the folder, skipped\n"
                      "tree/sub/y.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("tree2/x.txt"), bytes_);
  EXPECT_EQ(ReadFile("tree/sub/y.txt"), text_);
}

}  // namespace
