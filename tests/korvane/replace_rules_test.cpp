// What korvane convert refuses before it changes anything, and what it knows of the names it made:
// a file with several names is not split unless asked, the dry run meets what the real run will
// (a sticky folder, an immutable or append-only file, a backup name too long), nothing that
// cannot be undone comes before a step that may fail, security attributes are kept or the file
// is left, and a backup is known as one whatever -b says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "sample_folder.h"

namespace korvane_test {
namespace {

class KorvaneReplaceRules : public SampleFolderTest {
 protected:
  void TearDown() override {
    for (const std::string& name : flagged_) {
      SetFlags(name, 0);
    }
    ScratchFolderTest::TearDown();
  }

  // The arguments with -n after the command.
  static std::vector<std::string> Dry(std::vector<std::string> args) {
    args.insert(args.begin() + 1, "-n");
    return args;
  }

  // Sets a file's or folder's flags (chattr); false where the file system or process cannot.
  bool SetFlags(const std::string& name, unsigned flags) {
#if defined(__linux__) && defined(FS_IOC_SETFLAGS)
    const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return false;
    }
    int now = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    if (done) {
      now = static_cast<int>(
          (static_cast<unsigned>(now) & ~static_cast<unsigned>(FS_IMMUTABLE_FL | FS_APPEND_FL)) |
          flags);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    }
    ::close(fd);
    if (done && flags != 0) {
      flagged_.insert(name);  // cleared before the folder is removed
    }
    return done;
#else
    static_cast<void>(name);
    static_cast<void>(flags);
    return false;
#endif
  }

  void ClearFlagsAndFiles() {
    for (const std::string& name : flagged_) {
      SetFlags(name, 0);
    }
    flagged_.clear();
    Clear();
  }

  // The runs of a case as root or as another user: the scratch folder open to them.
  RunOptions As(std::optional<uid_t> user) const {
    RunOptions options;
    options.run_as_user = user;
    if (user) {
      ::chmod(Folder().c_str(), 0755);
    }
    return options;
  }

  void Own(const std::string& name, uid_t user) const {
    ASSERT_EQ(::chown(PathOf(name).c_str(), user, user), 0) << name;
  }

  // The attribute's bytes, or "" when the file has none.
  std::string Attribute(const std::string& name, const char* attribute) const {
    std::string value(256, '\0');
    const ssize_t size = ::lgetxattr(PathOf(name).c_str(), attribute, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
  }

  bool SetAttribute(const std::string& name, const char* attribute, std::string_view value) const {
    return ::lsetxattr(PathOf(name).c_str(), attribute, value.data(), value.size(), 0) == 0;
  }

  std::set<std::string> flagged_;
};

constexpr uid_t kUser = 1234;
constexpr uid_t kOtherUser = 4321;

#if defined(__linux__) && defined(FS_IOC_SETFLAGS)
constexpr unsigned kImmutable = FS_IMMUTABLE_FL;
constexpr unsigned kAppendOnly = FS_APPEND_FL;
#else
constexpr unsigned kImmutable = 0;
constexpr unsigned kAppendOnly = 0;
#endif

// A file with two names: converting one gives it a new file and leaves the other on the old, so
// it is left unless --split-links asks for that; then each name says what it holds.
TEST_F(KorvaneReplaceRules, AFileWithTwoNamesIsSplitOnlyWhenAsked) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;
    bool converted;
  };
  const std::string a = Walked("d/a.txt");
  const std::string b = Walked("d/b.txt");
  const std::string refused = ": has 2 names; converting would split them; not converted\n";
  const std::vector<Case> cases = {
      {"-r meets both names",
       {"convert", "-r", "--to", "utf-8", "d"},
       1,
       a + refused + b + refused,
       false},
      {"one name given", {"convert", "--to", "utf-8", "d/b.txt"}, 1, "d/b.txt" + refused, false},
      {"--split-links, -r meets both",
       {"convert", "-r", "--split-links", "--to", "utf-8", "d"},
       0,
       a + ": cp775 -> utf-8, split from its other name\n" + b + ": cp775 -> utf-8\n",
       true},
      {"--split-links, -b",
       {"convert", "--split-links", "--to", "utf-8", "-b", ".orig", "d/a.txt", "d/b.txt"},
       0,
       // b.txt's other name is now a.txt.orig.
       "d/a.txt: cp775 -> utf-8, split from its other name\n"
       "d/b.txt: cp775 -> utf-8, split from its other name\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool dryRun : {true, false}) {
      Clear();
      WriteFile("d/a.txt", bytes_);
      std::filesystem::create_hard_link(PathOf("d/a.txt"), PathOf("d/b.txt"));
      std::string out = c.out;
      if (dryRun && c.converted) {
        for (std::size_t at = 0; (at = out.find('\n', at)) != std::string::npos; at += 11) {
          out.insert(at, " (dry run)");
        }
      }
      EXPECT_TRUE(Printed(Run(dryRun ? Dry(c.args) : c.args), c.status, out)) << dryRun;
      const bool changed = c.converted && !dryRun;
      EXPECT_EQ(ReadFile("d/a.txt"), changed ? text_ : bytes_);
      EXPECT_EQ(ReadFile("d/b.txt"), changed ? text_ : bytes_);
      EXPECT_EQ(StatOf("d/a.txt").st_ino == StatOf("d/b.txt").st_ino, !changed);
    }
  }
  // Each backup keeps the old file, under its own name.
  EXPECT_EQ(ReadFile("d/a.txt.orig"), bytes_);
  EXPECT_EQ(ReadFile("d/b.txt.orig"), bytes_);
}

// What the real run would meet and refuse, the dry run meets too, with the same line and status;
// and the real run refuses it before making anything (no temporary, no backup link left).
TEST_F(KorvaneReplaceRules, TheDryRunMeetsWhatTheRealRunWill) {
  ONLY_ON_POSIX_HOST("file flags and name limits");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "setting immutable and append-only flags needs root";
  }
  const std::string longName = std::string(251, 'l') + ".txt";
  struct Case {
    const char* what;
    std::string file;     // d/NAME
    std::string flagged;  // what gets the flags ("" for none)
    unsigned flags;
    std::string words;
  };
  const std::vector<Case> cases = {
      {"an immutable file", "d/a.txt", "d/a.txt", kImmutable,
       "immutable (chattr +i), not converted"},
      {"an append-only file", "d/a.txt", "d/a.txt", kAppendOnly,
       "append-only (chattr +a), not converted"},
      {"an immutable folder", "d/a.txt", "d", kImmutable, "in an immutable folder, not converted"},
      {"an append-only folder", "d/a.txt", "d", kAppendOnly,
       "in an append-only folder, not converted"},
      {"a backup name past NAME_MAX", "d/" + longName, "", 0,
       "backup name d/" + longName + ".orig would be too long, not converted"},
  };
  for (const Case& c : cases) {
    for (const std::optional<uid_t> user : {std::optional<uid_t>{}, std::optional<uid_t>{kUser}}) {
      SCOPED_TRACE(std::string(c.what) + (user ? " (a user)" : " (root)"));
      ClearFlagsAndFiles();
      WriteFile(c.file, bytes_);
      if (user) {
        Own("d", *user);
        Own(c.file, *user);
      }
      if (!c.flagged.empty() && !SetFlags(c.flagged, c.flags)) {
        GTEST_SKIP() << "this file system keeps no immutable or append-only flags";
      }
      const std::set<std::string> before = Listing();
      const std::vector<std::string> args = {"convert", "--to", "utf-8", "-b", ".orig", c.file};
      const std::string line = c.file + ": " + c.words + "\n";
      EXPECT_TRUE(Printed(Run(Dry(args), As(user)), 1, line));
      EXPECT_TRUE(Printed(Run(args, As(user)), 1, line));
      EXPECT_EQ(Listing(), before);
      EXPECT_EQ(ReadFile(c.file), bytes_);
    }
  }
}

// In a sticky folder (1777, as /tmp) only the file's owner, the folder's owner or root may rename
// over a file, though anyone may write it (0666). The run refuses such a file up front: a backup
// link made for it would stay, and its maker could not remove it.
TEST_F(KorvaneReplaceRules, AnotherUsersFileInAStickyFolderIsRefusedBeforeAnythingIsMade) {
  ONLY_ON_POSIX_HOST("owners and sticky folders");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "making files of two users needs root";
  }
  struct Case {
    const char* what;
    std::optional<uid_t> runner;
    uid_t folderOwner;
    bool theirsConverted;
  };
  const std::vector<Case> cases = {
      {"a user, root's folder", kUser, 0, false},
      {"a user, their own folder", kUser, kUser, true},
      {"root", std::nullopt, 0, true},
  };
  const std::string args[] = {"convert", "-r", "--to", "utf-8", "-b", ".orig", "s"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFlagsAndFiles();
    WriteFile("s/mine.txt", bytes_);
    WriteFile("s/theirs.txt", bytes_, 0666);
    Own("s/mine.txt", kUser);
    Own("s/theirs.txt", kOtherUser);
    Own("s", c.folderOwner);
    ASSERT_EQ(::chmod(PathOf("s").c_str(), 01777), 0);
    const std::string mine = Walked("s/mine.txt") + ": cp775 -> utf-8";
    const std::string theirs =
        Walked("s/theirs.txt") +
        (c.theirsConverted
             ? ": cp775 -> utf-8"
             : ": another user's file in a sticky folder that is not yours, not converted");
    const int status = c.theirsConverted ? 0 : 1;
    const std::vector<std::string> real(std::begin(args), std::end(args));
    EXPECT_TRUE(
        Printed(Run(Dry(real), As(c.runner)), status,
                mine + " (dry run)\n" + theirs + (c.theirsConverted ? " (dry run)\n" : "\n")));
    EXPECT_TRUE(Printed(Run(real, As(c.runner)), status, mine + "\n" + theirs + "\n"));
    std::set<std::string> left = {"mine.txt", "mine.txt.orig", "theirs.txt"};
    if (c.theirsConverted) {
      left.insert("theirs.txt.orig");
    }
    EXPECT_EQ(Listing("s"), left);
    EXPECT_EQ(ReadFile("s/theirs.txt"), c.theirsConverted ? text_ : bytes_);
    if (!c.theirsConverted || !c.runner) {
      EXPECT_EQ(StatOf("s/theirs.txt").st_uid, kOtherUser);
    }
  }
}

// When the rename still fails after the backup was made, what the run made goes: the backup (a
// link or a copy), its mark on the original and the temporary.
TEST_F(KorvaneReplaceRules, WhatAFailedRenameLeavesBehindIsRemoved) {
  ONLY_ON_POSIX_HOST("the fault shim");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "the fault shim reaches only a native build";
#else
  for (const char* calls : {"renameat", "renameat,link,linkat"}) {
    SCOPED_TRACE(calls);
    Clear();
    WriteFile("d/a.txt", bytes_);
    const auto result =
        Run({"convert", "--to", "utf-8", "-b", ".orig", "d/a.txt"}, Faulting(calls, EPERM));
    EXPECT_EQ(result.status, 2) << result;
    EXPECT_EQ(result.err, "korvane: d/a.txt: cannot replace it: Operation not permitted\n");
    EXPECT_EQ(Listing("d"), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(ReadFile("d/a.txt"), bytes_);
    EXPECT_EQ(Attribute("d/a.txt", "user.korvane.backup"), "");
  }
#endif
}

// A security label (security.*) and a trusted.* attribute go to the new file and to a backup
// copied; a run that may not set them (a user without CAP_SYS_ADMIN, or the system refusing)
// leaves the file as it is: a file that lost a restrictive label would be open to more.
TEST_F(KorvaneReplaceRules, SecurityAttributesAreKeptOrTheFileIsLeft) {
  ONLY_ON_POSIX_HOST("extended attributes");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "the fault shim reaches only a native build";
#endif
  if (::geteuid() != 0) {
    GTEST_SKIP() << "setting trusted.* and security.* attributes needs root";
  }
  const auto decorate = [this](const std::string& name) {
    return SetAttribute(name, "security.korvane", "label-7") &&
           SetAttribute(name, "trusted.korvane", "kept") &&
           SetAttribute(name, "user.origin", "scanner 7");
  };
  WriteFile("d/a.txt", bytes_);
  if (!decorate("d/a.txt")) {
    GTEST_SKIP() << "this file system keeps no security.*, trusted.* or user.* attributes";
  }
  // Kept by root, on the new file and on a backup copied (no hard links).
  EXPECT_TRUE(Printed(
      Run({"convert", "--to", "utf-8", "-b", ".orig", "d/a.txt"}, Faulting("link,linkat", EPERM)),
      0, "d/a.txt: cp775 -> utf-8\n"));
  for (const std::string name : {"d/a.txt", "d/a.txt.orig"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Attribute(name, "security.korvane"), "label-7");
    EXPECT_EQ(Attribute(name, "trusted.korvane"), "kept");
    EXPECT_EQ(Attribute(name, "user.origin"), "scanner 7");
  }
  EXPECT_NE(StatOf("d/a.txt").st_ino, StatOf("d/a.txt.orig").st_ino);

  // Not kept: the file is left, with nothing made beside it, and the dry run says so first.
  struct Case {
    const char* what;
    std::optional<uid_t> user;
    bool faulted;
  };
  const std::vector<Case> cases = {
      {"a user without CAP_SYS_ADMIN", kUser, false},
      {"root, the system refusing the label", std::nullopt, true},
  };
  const std::string line =
      "d/b.txt: cannot keep its security label (security.korvane), not "
      "converted\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    WriteFile("d/b.txt", bytes_);
    ASSERT_TRUE(SetAttribute("d/b.txt", "security.korvane", "label-7"));
    if (c.user) {
      Own("d", *c.user);
      Own("d/b.txt", *c.user);
    }
    const std::vector<std::string> args = {"convert", "--to", "utf-8", "-b", ".orig", "d/b.txt"};
    const RunOptions options = c.faulted ? Faulting("fsetxattr", EPERM, As(c.user)) : As(c.user);
    if (!c.faulted) {
      EXPECT_TRUE(Printed(Run(Dry(args), options), 1, line));
    }
    EXPECT_TRUE(Printed(Run(args, options), 1, line));
    EXPECT_EQ(ReadFile("d/b.txt"), bytes_);
    EXPECT_EQ(Attribute("d/b.txt", "security.korvane"), "label-7");
    EXPECT_EQ(Listing("d"), (std::set<std::string>{"b.txt"}));
  }
}

// The README's recipe, then a rerun as a new user would make it: with no -b, with --repair, with
// another suffix, to another target and back. Each backup is known as one, by the mark korvane
// gave it or, where the file system keeps no mark, by its content, and stays as it was.
TEST_F(KorvaneReplaceRules, ARerunWhateverItsSuffixLeavesTheBackups) {
  struct File {
    std::string name;
    std::string bytes;
  };
  const std::vector<File> archive = {
      {"archive/a.txt", bytes_},
      {"archive/1998/b.txt", *Iconv(SampleText(kPages[7]), "UTF-8", "WINDOWS-1257")},
      {"archive/1998/c.txt", *Iconv(SampleText(kPages[3]), "UTF-8", "CP773")},
  };
  const std::vector<std::vector<std::string>> reruns = {
      {}, {"--repair"}, {"-b", ".bak"}, {"--to", "windows-1257"}, {"--to", "utf-8"},
  };
  for (const bool marks : {true, false}) {
    SCOPED_TRACE(marks ? "the backups marked" : "the marks gone: by content");
    Clear();
    for (const File& file : archive) {
      WriteFile(file.name, file.bytes);
    }
    ASSERT_EQ(Run({"convert", "-r", "--to", "utf-8", "-b", ".orig", "archive"}).status, 0);
    if (!marks) {
      for (const File& file : archive) {
        ::lremovexattr(PathOf(file.name + ".orig").c_str(), "user.korvane.backup");
      }
    }
    const std::set<std::string> listing = Listing();
    for (const std::vector<std::string>& rerun : reruns) {
      std::vector<std::string> args = {"convert", "-r"};
      if (std::find(rerun.begin(), rerun.end(), "--to") == rerun.end()) {
        args.insert(args.end(), {"--to", "utf-8"});
      }
      args.insert(args.end(), rerun.begin(), rerun.end());
      args.emplace_back("archive");
      SCOPED_TRACE(testing::PrintToString(args));
      const auto result = Run(args);
      EXPECT_EQ(result.status, 0) << result;
      for (const File& file : archive) {
        // By content (on Windows always: it keeps no marks), a backup already in the target
        // needs nothing, and says so.
        const std::string backup =
            Walked(file.name) + ".orig: a backup of " + Walked(file.name) + ", skipped\n";
        const std::string already = Walked(file.name) + ".orig: already ";
        EXPECT_TRUE(result.out.find(backup) != std::string::npos ||
                    ((!marks || kWindowsBinary) && result.out.find(already) != std::string::npos))
            << result;
        EXPECT_EQ(ReadFile(file.name + ".orig"), file.bytes);
      }
      EXPECT_EQ(Listing(), listing);
    }
  }
}

// A run killed after the backup's link (or copy) and before the rename leaves a backup that is
// the original: a later run knows it as its own and goes on, keeping it. A file of other bytes at
// the backup's name still stops the file.
TEST_F(KorvaneReplaceRules, ABackupLeftByAKilledRunDoesNotBlockTheFile) {
  ONLY_ON_POSIX_HOST("SIGKILL");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "the fault shim reaches only a native build";
#else
  struct Case {
    const char* what;
    bool copied;  // the backup a copy (no hard links), not a link
    std::vector<std::string> rerun;
    std::string out;
  };
  const std::string kept =
      "d/a.txt: cp775 -> utf-8, kept the backup d/a.txt.orig an interrupted "
      "run left\n";
  const std::vector<Case> cases = {
      {"a link, the same -b", false, {"-b", ".orig", "d/a.txt"}, kept},
      {"a copy, the same -b", true, {"-b", ".orig", "d/a.txt"}, kept},
      {"a link, no -b",
       false,
       {"d/a.txt", "d/a.txt.orig"},
       "d/a.txt: cp775 -> utf-8\nd/a.txt.orig: a backup of d/a.txt, skipped\n"},
      {"a copy, another -b",
       true,
       {"-b", ".bak", "d/a.txt", "d/a.txt.orig"},
       "d/a.txt: cp775 -> utf-8\nd/a.txt.orig: a backup of d/a.txt, skipped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    WriteFile("d/a.txt", bytes_);
    RunOptions killed = c.copied ? Faulting("link,linkat", EPERM) : UnderShim({});
    killed.environment.emplace_back("KORVANE_PAUSE_CALL=renameat");
    killed.environment.emplace_back("KORVANE_PAUSE_RUN=kill -KILL $PPID");
    const auto first =
        Run({"convert", "-j", "1", "--to", "utf-8", "-b", ".orig", "d/a.txt"}, killed);
    ASSERT_TRUE(first.signaled) << first;
    ASSERT_EQ(ReadFile("d/a.txt.orig"), bytes_);
    ASSERT_EQ(StatOf("d/a.txt").st_ino == StatOf("d/a.txt.orig").st_ino, !c.copied);
    std::vector<std::string> args = {"convert", "--to", "utf-8"};
    args.insert(args.end(), c.rerun.begin(), c.rerun.end());
    EXPECT_TRUE(Printed(Run(args), 0, c.out));
    EXPECT_EQ(ReadFile("d/a.txt"), text_);
    EXPECT_EQ(ReadFile("d/a.txt.orig"), bytes_);
    // A backup under another suffix is made as asked.
    const bool bak = std::find(c.rerun.begin(), c.rerun.end(), ".bak") != c.rerun.end();
    EXPECT_EQ(Exists("d/a.txt.bak"), bak);
    if (bak) {
      EXPECT_EQ(ReadFile("d/a.txt.bak"), bytes_);
    }
  }
  Clear();
  WriteFile("d/a.txt", bytes_);
  WriteFile("d/a.txt.orig", "a note of the user's\n");
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".orig", "d/a.txt"}), 1,
                      "d/a.txt: backup d/a.txt.orig already exists, not converted\n"));
  EXPECT_EQ(ReadFile("d/a.txt"), bytes_);
  // Nor is a copy of the bytes that another user put there taken for the user's backup.
  if (::geteuid() == 0) {
    WriteFile("d/a.txt.orig", bytes_);
    Own("d/a.txt.orig", kOtherUser);
    EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".orig", "d/a.txt"}), 1,
                        "d/a.txt: backup d/a.txt.orig already exists, not converted\n"));
    EXPECT_EQ(ReadFile("d/a.txt"), bytes_);
  }
#endif
}

}  // namespace
}  // namespace korvane_test
