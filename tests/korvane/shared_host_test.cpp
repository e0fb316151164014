// korvane convert on a host where other users and programs work in the same folders: it replaces
// only the file it read, follows no swapped or planted link, does each file once, keeps to the
// tree it walks, skips what it made itself, and goes on after a file it cannot convert. A race
// is made certain by the fault shim, which pauses the program before a chosen call while a shell
// step acts as the other user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "host.h"
#include "sample_folder.h"

namespace korvane_test {
namespace {

class KorvaneSharedHost : public SampleFolderTest {
 protected:
  // The run, paused before the nth call to `call` while `step` runs in the scratch folder.
  RunResult RunPaused(const std::vector<std::string>& args, const std::string& call, int nth,
                      const std::string& step) const {
    // The pause is a seam in the order of one thread's calls: the run keeps to one.
    std::vector<std::string> oneThread = args;
    oneThread.insert(oneThread.begin() + 1, {"-j", "1"});
    return Run(oneThread, PausedAt(call, nth, step));
  }

  // Names the program left that it made for itself.
  bool NoTemporaryLeft() const { return Leftovers().empty(); }
};

// Another program changes the file after it was read, before the rename: the change stays.
TEST_F(KorvaneSharedHost, AFileChangedWhileItWasConvertedIsLeftToTheChange) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  struct Case {
    const char* what;
    const char* step;
    std::string after;
  };
  const Case cases[] = {
      {"an editor saves by rename", "printf 'saved\\n' > f.new && mv f.new f.txt", "saved\n"},
      {"bytes appended", "printf 'more\\n' >> f.txt", bytes_ + "more\n"},
      {"rewritten in place", "printf 'x' | dd of=f.txt bs=1 seek=3 conv=notrunc 2>/dev/null",
       bytes_.substr(0, 3) + "x" + bytes_.substr(4)},
      // Size and mtime as they were: only the change time tells.
      {"rewritten in place, its mtime put back",
       "touch -r f.txt f.when && printf 'x' | dd of=f.txt bs=1 seek=3 conv=notrunc 2>/dev/null "
       "&& touch -r f.when f.txt && rm f.when",
       bytes_.substr(0, 3) + "x" + bytes_.substr(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    WriteFile("f.txt", bytes_);
    WriteFile("g.txt", bytes_);
    const auto result =
        RunPaused({"convert", "--to", "utf-8", "f.txt", "g.txt"}, "fsync", 0, c.step);
    EXPECT_TRUE(Printed(result, 1,
                        "f.txt: changed while it was converted, not converted\n"
                        "g.txt: cp775 -> utf-8\n"));
    EXPECT_EQ(ReadFile("f.txt"), c.after);
    EXPECT_EQ(ReadFile("g.txt"), text_);
    EXPECT_TRUE(NoTemporaryLeft()) << ::testing::PrintToString(Listing());
  }
}

// The link is resolved once: repointing it while the file is read does not steer the output onto
// the new target.
TEST_F(KorvaneSharedHost, ALinkRepointedDuringTheRunDoesNotSteerTheReplace) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  WriteFile("real/target.txt", bytes_);
  WriteFile("private/secret.txt", "root's own words\n", 0600);
  std::filesystem::create_symlink("real/target.txt", PathOf("link.txt"));
  const auto result = RunPaused({"convert", "--to", "utf-8", "link.txt"}, "read", 0,
                                "ln -sfn private/secret.txt link.txt");
  EXPECT_TRUE(Printed(result, 0, "link.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("private/secret.txt"), "root's own words\n");
  EXPECT_EQ(ReadFile("real/target.txt"), text_);
  EXPECT_TRUE(NoTemporaryLeft());
}

// The folder is held open: swapping it for a link to another folder during the run leaves that
// folder alone, and the file read is the file converted, where it now is.
TEST_F(KorvaneSharedHost, AFolderSwappedDuringTheRunDoesNotSteerTheReplace) {
  ONLY_ON_POSIX_HOST("the fault shim");
  NEEDS_SHIM();
  WriteFile("d/f.txt", bytes_);
  WriteFile("private/f.txt", bytes_, 0600);
  const auto result = RunPaused({"convert", "--to", "utf-8", "d/f.txt"}, "read", 0,
                                "mv d d.old && ln -s private d");
  EXPECT_TRUE(Printed(result, 0, "d/f.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("private/f.txt"), bytes_);
  EXPECT_EQ(ReadFile("d.old/f.txt"), text_);
  EXPECT_TRUE(NoTemporaryLeft());
}

TEST_F(KorvaneSharedHost, EachFileIsConvertedOnceWhateverNamesReachIt) {
  ONLY_ON_POSIX_HOST("symbolic links");
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::string out;
  };
  const std::string done = "d/a.txt: cp775 -> windows-1257\n";
  const Case cases[] = {
      {"a name given twice",
       {"d/a.txt", "d/a.txt"},
       done + "d/a.txt: same file as d/a.txt, already done\n"},
      {"a link given after the file",
       {"d/a.txt", "d/link.txt"},
       done + "d/link.txt: same file as d/a.txt, already done\n"},
      {"-r meets both", {"d"}, done + "d/link.txt: same file as d/a.txt, already done\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    WriteFile("d/a.txt", bytes_);
    std::filesystem::create_symlink("a.txt", PathOf("d/link.txt"));
    std::vector<std::string> args = {"convert", "-r",           "--from",      "cp775",
                                     "--to",    "windows-1257", "--substitute"};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    EXPECT_TRUE(Printed(Run(args), 0, c.out));
    EXPECT_EQ(ReadFile("d/a.txt"), *Iconv(text_, "UTF-8", "WINDOWS-1257"));
  }
}

// Under -r a link out of the tree is listed, not followed; nothing of the file outside is read,
// converted or linked as a backup into the tree.
TEST_F(KorvaneSharedHost, AWalkStaysInItsTree) {
  ONLY_ON_POSIX_HOST("symbolic links");
  WriteFile("tree/in.txt", bytes_);
  WriteFile("private/secret.txt", bytes_, 0600);
  std::filesystem::create_symlink("../private/secret.txt", PathOf("tree/out.txt"));
  std::filesystem::create_symlink("in.txt", PathOf("tree/again.txt"));
  EXPECT_TRUE(Printed(Run({"convert", "-r", "--to", "utf-8", "-b", ".orig", "tree"}), 1,
                      "tree/again.txt: cp775 -> utf-8\n"
                      "tree/in.txt: same file as tree/again.txt, already done\n"
                      "tree/out.txt: link to a file outside the folder, skipped\n"));
  EXPECT_EQ(ReadFile("private/secret.txt"), bytes_);
  EXPECT_EQ(ReadFile("tree/in.txt"), text_);
  EXPECT_EQ(ReadFile("tree/in.txt.orig"), bytes_);
  EXPECT_EQ(Listing(),
            (std::set<std::string>{"private", "private/secret.txt", "tree", "tree/again.txt",
                                   "tree/in.txt", "tree/in.txt.orig", "tree/out.txt"}));
}

// A backup stays beside the file it keeps, in that file's folder, with the file's own name.
TEST_F(KorvaneSharedHost, ABackupThroughALinkGoesBesideTheTarget) {
  ONLY_ON_POSIX_HOST("symbolic links");
  WriteFile("real/target.txt", bytes_);
  std::filesystem::create_symlink("real/target.txt", PathOf("link.txt"));
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".orig", "link.txt"}), 0,
                      "link.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("real/target.txt.orig"), bytes_);
  EXPECT_EQ(Listing(),
            (std::set<std::string>{"link.txt", "real", "real/target.txt", "real/target.txt.orig"}));
}

// A link is followed only when its owner owns what it points to, so a link one user planted
// cannot steer a run of root (or of anyone) onto another's file.
TEST_F(KorvaneSharedHost, ALinkOwnedByAnotherUserThanItsTargetIsNotFollowed) {
  ONLY_ON_POSIX_HOST("owners");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving files other owners needs root";
  }
  WriteFile("d/roots.txt", bytes_, 0600);
  WriteFile("d/users.txt", bytes_);
  ASSERT_EQ(::chown(PathOf("d/users.txt").c_str(), 1234, 1234), 0);
  std::filesystem::create_symlink("roots.txt", PathOf("d/planted.txt"));
  ASSERT_EQ(::lchown(PathOf("d/planted.txt").c_str(), 1234, 1234), 0);
  std::filesystem::create_symlink("users.txt", PathOf("d/mine.txt"));
  std::filesystem::create_symlink("users.txt", PathOf("d/theirs.txt"));
  ASSERT_EQ(::lchown(PathOf("d/theirs.txt").c_str(), 1234, 1234), 0);
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "d/planted.txt", "d/mine.txt"}), 1,
                      "d/planted.txt: link owned by another user than its target, skipped\n"
                      "d/mine.txt: link owned by another user than its target, skipped\n"));
  EXPECT_EQ(ReadFile("d/roots.txt"), bytes_);
  EXPECT_EQ(ReadFile("d/users.txt"), bytes_);
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "d/theirs.txt"}), 0,
                      "d/theirs.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("d/users.txt"), text_);
  EXPECT_EQ(StatOf("d/users.txt").st_uid, 1234u);
}

// FIFOs and devices are never opened for reading, named or met, so nothing waits on them.
TEST_F(KorvaneSharedHost, WhatIsNotAFileIsSkippedWithoutWaiting) {
  ONLY_ON_POSIX_HOST("FIFOs");
  MakeFolder("d");
  ASSERT_EQ(::mkfifo(PathOf("d/fifo").c_str(), 0644), 0);
  WriteFile("d/a.txt", bytes_);
  RunOptions options;
  // What the old program needed to end at all; on one thread, as a run on several waits for
  // its workers.
  options.interrupt_when_waiting = true;
  EXPECT_TRUE(Printed(Run({"convert", "-j", "1", "--to", "utf-8", "d/fifo", "/dev/zero"}, options),
                      1,
                      "d/fifo: not a regular file, skipped\n"
                      "/dev/zero: not a regular file, skipped\n"));
  EXPECT_TRUE(Printed(Run({"convert", "-j", "1", "-r", "--to", "utf-8", "d"}, options), 1,
                      "d/a.txt: cp775 -> utf-8\nd/fifo: not a regular file, skipped\n"));
  // detect waits on its own threads: reading /dev/zero, the old program never ended at all.
  EXPECT_TRUE(Printed(Run({"detect", "/dev/zero", "d/fifo"}), 1,
                      "/dev/zero\tskipped\tnot a regular file\n"
                      "d/fifo\tskipped\tnot a regular file\n"));
  const auto walked = Run({"detect", "-r", "d"});
  EXPECT_TRUE(walked.exited);
  EXPECT_NE(walked.out.find("d/fifo\tskipped\tnot a regular file\n"), std::string::npos) << walked;
}

// The filter whose standard output is the file it reads would read its own output forever.
TEST_F(KorvaneSharedHost, TheFilterRefusesToReadItsOwnOutput) {
  ONLY_ON_POSIX_HOST("file descriptors");
  WriteFile("f.txt", bytes_);
  // The size limit is what an old run grew the file to.
  const auto result = RunOnItsOwnOutput("f.txt", {"convert", "--to", "utf-8", "-"});
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "korvane: input is output\n");
  EXPECT_EQ(ReadFile("f.txt"), bytes_);
}

// Running the backup recipe twice changes nothing the second time.
TEST_F(KorvaneSharedHost, ARerunSkipsTheBackupsItMade) {
  WriteFile("d/a.txt", bytes_);
  WriteFile("d/b.txt", bytes_);
  const std::vector<std::string> args = {"convert", "-r", "--to", "utf-8", "-b", ".orig", "d"};
  EXPECT_TRUE(
      Printed(Run(args), 0,
              Walked("d/a.txt") + ": cp775 -> utf-8\n" + Walked("d/b.txt") + ": cp775 -> utf-8\n"));
  EXPECT_TRUE(Printed(Run(args), 0,
                      Walked("d/a.txt") + ": already utf-8\n" + Walked("d/a.txt.orig") +
                          ": a backup of " + Walked("d/a.txt") + ", skipped\n" + Walked("d/b.txt") +
                          ": already utf-8\n" + Walked("d/b.txt.orig") + ": a backup of " +
                          Walked("d/b.txt") + ", skipped\n"));
  EXPECT_EQ(ReadFile("d/a.txt.orig"), bytes_);
  EXPECT_EQ(Listing("d"), (std::set<std::string>{"a.txt", "a.txt.orig", "b.txt", "b.txt.orig"}));
}

// A temporary left by a run that was killed is never converted or kept as a file of the tree.
TEST_F(KorvaneSharedHost, ALeftoverTemporaryIsSkippedAndListed) {
  WriteFile("d/.a.txt.korvane-Xy12Z9", text_);
  WriteFile("d/a.txt", bytes_);
  EXPECT_TRUE(Printed(Run({"convert", "-r", "--to", "cp775", "d"}), 1,
                      Walked("d/.a.txt.korvane-Xy12Z9") +
                          ": a temporary file left by an interrupted run, skipped\n" +
                          Walked("d/a.txt") + ": already cp775\n"));
  EXPECT_EQ(ReadFile("d/.a.txt.korvane-Xy12Z9"), text_);
}

// The temporary's name is cut to fit, so any name that exists can be converted.
TEST_F(KorvaneSharedHost, TheLongestNamesCanBeConverted) {
  for (const std::size_t length : {240U, 250U, 255U}) {
    SCOPED_TRACE(length);
    Clear();
    // Lithuanian letters too, so a cut must fall between characters.
    std::string name;
    while (name.size() + 9 <= length - 4) {
      name += "ąžuolas";  // 9 bytes
    }
    name += std::string(length - 4 - name.size(), 'x') + ".txt";
    ASSERT_EQ(name.size(), length);
    WriteFile(name, bytes_);
    WriteFile("next.txt", bytes_);
    EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", name, "next.txt"}), 0,
                        name + ": cp775 -> utf-8\nnext.txt: cp775 -> utf-8\n"));
    EXPECT_EQ(ReadFile(name), text_);
    EXPECT_TRUE(NoTemporaryLeft());
  }
}

// Each per-file line is out before the next file is begun: after Ctrl-C the lines tell of every
// file converted.
TEST_F(KorvaneSharedHost, CtrlCAfterSomeFilesLeavesTheirLines) {
  ONLY_ON_POSIX_HOST("POSIX signals");
  WriteFile("a.txt", bytes_);
  const std::string big = Repeated(bytes_, std::size_t{64} << 20);
  WriteFile("big.txt", big);
  const auto result = Run({"convert", "--to", "utf-8", "a.txt", "big.txt"},
                          InterruptedOnceNamed(".big.txt.korvane-"));
  ASSERT_TRUE(result.signaled) << result;
  EXPECT_EQ(result.out, "a.txt: cp775 -> utf-8\n");
  EXPECT_EQ(result.err, "korvane: big.txt: interrupted, the file is left as it was\n");
  EXPECT_EQ(ReadFile("a.txt"), text_);
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt", "big.txt"}));
}

// A signal that arrives between the backup and the rename, or between the rename and its line,
// waits for the line, and the message then says the file was converted; nothing stray is left.
TEST_F(KorvaneSharedHost, AnInterruptAtTheReplaceTellsTheTruth) {
  ONLY_ON_POSIX_HOST("POSIX signals");
  NEEDS_SHIM();
  for (const char* call : {"linkat", "renameat"}) {
    SCOPED_TRACE(call);
    Clear();
    WriteFile("a.txt", bytes_);
    WriteFile("b.txt", bytes_);
    const auto result = RunPaused({"convert", "--to", "utf-8", "-b", ".orig", "a.txt", "b.txt"},
                                  call, 0, "kill -INT $PPID");
    ASSERT_TRUE(result.signaled) << result;
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_EQ(result.out, "a.txt: cp775 -> utf-8\n");
    EXPECT_EQ(result.err, "korvane: interrupted; a.txt was converted\n");
    EXPECT_EQ(ReadFile("a.txt"), text_);
    EXPECT_EQ(ReadFile("a.txt.orig"), bytes_);
    EXPECT_EQ(ReadFile("b.txt"), bytes_);
    EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt", "a.txt.orig", "b.txt"}));
  }
}

// A backup suffix that would put the backup elsewhere is refused as what it is.
TEST_F(KorvaneSharedHost, ABackupSuffixWithASeparatorIsRefused) {
  WriteFile("a.txt", bytes_);
  const auto result = Run({"convert", "--to", "utf-8", "-b", "/", "a.txt"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("korvane: the backup suffix '/' holds a path separator; a backup "
                             "stays beside its file\n",
                             0),
            0u)
      << result;
  EXPECT_EQ(ReadFile("a.txt"), bytes_);
}

}  // namespace
}  // namespace korvane_test
