// Conversion runs: the header, in-place conversion, conversion through a backup that is never
// overwritten, standard input as a filter, and the converted bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "lithuanian_text.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

// A name the user may type for each charset.
const std::vector<std::string> kTypedNames = {"ascii", "775", "770", "kbl", "lat7", "lat4"};

const std::string kReadme = Encode(kPoem, k775);
const std::string kReadmeLatin7 = Encode(kPoem, kLatin7);

// `size` bytes in which every byte value occurs (from 256 bytes on), in a changing order.
std::string EveryByte(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + i / 256) % 256);
  }
  return bytes;
}

std::string SavedAs(const std::string& name, const std::string& backup) {
  return name + " (original saved as " + backup + ")\r\n\r\n";
}

std::string NotConverted(const std::string& name, const std::string& backup) {
  return "Cannot create backup file " + backup + ", " + name + " not converted\r\n";
}

std::string Normal(const std::string& name) {
  return std::filesystem::path(name).lexically_normal().string();
}

using ConversionTest = ScratchFolderTest;

TEST_F(ConversionTest, BackupKeepsTheOriginalAndANewFileGetsTheConvertedBytes) {
  WriteFile("texts/readme.txt", kReadme, 0640);
  const Stamp written = {1000000000, 123456789};
  SetMtime("texts/readme.txt", written);
  const ino_t original_inode = StatOf("texts/readme.txt").st_ino;

  const std::vector<std::string> args = {"-c", "775", "lat7", "-b", ".bak", "texts/readme.txt"};
  ASSERT_TRUE(Printed(Run(args), 0,
                      "772/774/775 -> Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257:\r\n"
                      "texts/readme.txt (original saved as texts/readme.bak)\r\n"
                      "\r\n"));
  EXPECT_EQ(Listing(), (std::set<std::string>{"texts", "texts/readme.bak", "texts/readme.txt"}));

  EXPECT_TRUE(SameBytes(kReadme, ReadFile("texts/readme.bak")));
  EXPECT_EQ(ModeOf("texts/readme.bak"), 0640u);
  EXPECT_EQ(MtimeOf("texts/readme.bak"), written);
  EXPECT_EQ(StatOf("texts/readme.bak").st_ino, original_inode) << "the original was not moved";

  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("texts/readme.txt")));
  EXPECT_TRUE(S_ISREG(StatOf("texts/readme.txt").st_mode));
  // On Windows the new file has ordinary attributes, which Wine shows as 0644 under umask 022.
  EXPECT_EQ(ModeOf("texts/readme.txt"), kWindowsBinary ? 0644u : 0640u);
  EXPECT_NE(MtimeOf("texts/readme.txt"), written);

  // Again: the backup name is taken, so nothing is renamed and nothing converted a second time.
  EXPECT_TRUE(Printed(
      Run(args), 0, Header(k775, kLatin7) + NotConverted("texts/readme.txt", "texts/readme.bak")));
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("texts/readme.bak")));
  EXPECT_EQ(MtimeOf("texts/readme.bak"), written);
  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("texts/readme.txt")));
  EXPECT_EQ(Listing(), (std::set<std::string>{"texts", "texts/readme.bak", "texts/readme.txt"}));
}

// The file written anew gets the original's permission bits, set-user-ID and set-group-ID
// included while owner and group are the original's; the backup keeps the original's mode.
TEST_F(ConversionTest, NewFileGetsThePermissionBitsOfTheOriginal) {
  ONLY_ON_POSIX_HOST(
      "Windows files have no group and other permissions; the read-only attribute "
      "is checked among the DOS-style cases");
  for (const mode_t mode : {0600u, 0640u, 0664u, 0755u, 0400u, 0777u, 04755u, 02750u, 01644u}) {
    SCOPED_TRACE(::testing::Message() << "mode 0" << std::oct << mode);
    Clear();
    WriteFile("private.txt", kReadme, mode);
    ASSERT_EQ(ModeOf("private.txt"), mode);
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "private.txt"}), 0,
                        Header(k775, kLatin7) + SavedAs("private.txt", "private.bak")));
    EXPECT_EQ(ModeOf("private.bak"), mode);
    EXPECT_EQ(ModeOf("private.txt"), mode);
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("private.txt")));
  }
}

// Root converting another user's file leaves the new file to that user and group, so that its
// owner can still read it. A user who may not give the file its owner keeps it as created, and
// then the set-user-ID and set-group-ID bits are not passed on.
TEST_F(ConversionTest, NewFileKeepsTheOwnerAndGroupWherePermitted) {
  ONLY_ON_POSIX_HOST("POSIX owners and another user; Wine runs only as its prefix's owner");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to own files as another user";
  }
  const uid_t nobody = 65534;
  WriteFile("theirs.txt", kReadme, 0600);
  ASSERT_EQ(::chown(PathOf("theirs.txt").c_str(), nobody, nobody), 0);
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "theirs.txt"}), 0,
                      Header(k775, kLatin7) + SavedAs("theirs.txt", "theirs.bak")));
  for (const char* name : {"theirs.txt", "theirs.bak"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(StatOf(name).st_uid, nobody);
    EXPECT_EQ(StatOf(name).st_gid, nobody);
    EXPECT_EQ(ModeOf(name), 0600u);
  }
  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("theirs.txt")));

  // Root's set-user-ID program in a folder anyone may write, converted by nobody.
  Clear();
  ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
  WriteFile("tool.txt", kReadme, 04755);
  RunOptions asNobody;
  asNobody.run_as_user = nobody;
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "tool.txt"}, asNobody), 0,
                      Header(k775, kLatin7) + SavedAs("tool.txt", "tool.bak")));
  EXPECT_EQ(StatOf("tool.bak").st_uid, 0u);
  EXPECT_EQ(ModeOf("tool.bak"), 04755u);
  EXPECT_EQ(StatOf("tool.txt").st_uid, nobody);
  EXPECT_EQ(ModeOf("tool.txt"), 0755u);
  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("tool.txt")));
}

// An access ACL entry for another user: the new file gets the same ACL, and with it the same
// group permission (the ACL's mask), not the mask's bits as the owning group's.
TEST_F(ConversionTest, NewFileGetsTheAccessAclOfTheOriginal) {
  ONLY_ON_POSIX_HOST("POSIX ACLs");
  WriteFile("shared.txt", kReadme, 0600);
  // The kernel's ACL form: a version, then (tag, permissions, id) entries in tag order. Owner
  // rw, user 65534 r, owning group nothing, mask r, others nothing.
  const auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &tag, 2);
    std::memcpy(bytes.data() + 2, &permissions, 2);
    std::memcpy(bytes.data() + 4, &id, 4);
    return bytes;
  };
  constexpr std::uint32_t Version = 2;
  constexpr std::uint32_t NoId = 0xFFFFFFFF;
  std::string acl(4, '\0');
  std::memcpy(acl.data(), &Version, 4);
  acl += entry(0x01, 6, NoId) + entry(0x02, 4, 65534) + entry(0x04, 0, NoId) +
         entry(0x10, 4, NoId) + entry(0x20, 0, NoId);
  if (::setxattr(PathOf("shared.txt").c_str(), "system.posix_acl_access", acl.data(), acl.size(),
                 0) != 0) {
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  }
  const auto aclOf = [this](const char* name) {
    std::string bytes(256, '\0');
    const ssize_t n =
        ::getxattr(PathOf(name).c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
    bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return bytes;
  };
  ASSERT_EQ(ModeOf("shared.txt"), 0640u) << "the mask shows as the group permission";
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "shared.txt"}), 0,
                      Header(k775, kLatin7) + SavedAs("shared.txt", "shared.bak")));
  EXPECT_EQ(aclOf("shared.txt"), acl);
  EXPECT_EQ(aclOf("shared.bak"), acl);
  EXPECT_EQ(ModeOf("shared.txt"), 0640u);
  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("shared.txt")));
}

TEST_F(ConversionTest, BackupNameReplacesTheExtensionWithShortenedNameAndExtension) {
  struct Case {
    std::string name;
    std::string extension;
    std::string backup;
  };
  const std::vector<Case> cases = {
      {"notes.txt", ".bak", "notes.bak"},
      {"notes.txt", "bak", "notesbak"},  // no dot is added
      {"notes.txt", ".backup", "notes.bac"},
      {"verylongname.txt", ".bak", "verylong.bak"},
      {"verylongname.txt", ".txt", "verylong.txt"},  // another file, though the extension is kept
      {"archive.tar.gz", ".bak", "archive.bak"},
      {"readme", ".bak", "readme.bak"},
      {"Notes.TXT", ".Bak", "Notes.Bak"},
      {"sub.dir/notes", ".bak", "sub.dir/notes.bak"},  // a dot in a folder name is no extension
      {"sub.dir/verylongname", ".bak", "sub.dir/verylong.bak"},
      {"./notes.txt", ".bak", "./notes.bak"},
      {"lib/../notes.txt", ".bak", "lib/../notes.bak"},
      {"deeper/and/deeper/verylongname.text", ".b", "deeper/and/deeper/verylong.b"},
      {"ab\\verylongname.txt", ".bak", "ab\\verylong.bak"},  // "\" separates as well
      // Folders are not cut: the backup stays beside its file.
      {std::string(100, 'd') + "/" + std::string(100, 'e') + "/notes.txt", ".bak",
       std::string(100, 'd') + "/" + std::string(100, 'e') + "/notes.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " with -b " + c.extension);
    if (kWindowsBinary && c.name.find('\\') != std::string::npos) {
      continue;  // "\" names a real folder on Windows: see the DOS-style cases
    }
    Clear();
    MakeFolder("lib");
    WriteFile(c.name, kReadme);
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", c.extension, c.name}), 0,
                        Header(k775, kLatin7) + SavedAs(c.name, c.backup)));
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{Normal(c.name), Normal(c.backup)}));
    EXPECT_TRUE(SameBytes(kReadme, ReadFile(c.backup)));
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile(c.name)));
  }
}

// Without a backup extension, or with an empty one, the file is converted where it lies.
TEST_F(ConversionTest, FileIsConvertedInPlaceWithoutABackupExtension) {
  for (const auto& backupOption :
       {std::vector<std::string>{}, std::vector<std::string>{"-b", ""}}) {
    SCOPED_TRACE(::testing::PrintToString(backupOption));
    Clear();
    WriteFile("a.txt", kReadme, 0640);
    const ino_t inode = StatOf("a.txt").st_ino;
    std::vector<std::string> args = {"-c", "775", "lat7"};
    args.insert(args.end(), backupOption.begin(), backupOption.end());
    args.emplace_back("a.txt");
    EXPECT_TRUE(Printed(Run(args), 0, Header(k775, kLatin7) + "a.txt\r\n"));
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("a.txt")));
    EXPECT_EQ(StatOf("a.txt").st_ino, inode);
    EXPECT_EQ(ModeOf("a.txt"), 0640u);
    EXPECT_EQ(RegularFiles().size(), 1u);
  }
}

// When backups are asked for, nothing is converted without one. A backup name that denotes the
// file itself (ASCII case, "." and "..", and a trailing lone dot ignored) can hold no backup: the
// file gets the backup failure line and stays as it is, and the run goes on.
TEST_F(ConversionTest, ABackupNameThatIsTheFileItselfLeavesTheFileAlone) {
  struct Case {
    std::string name;
    std::string extension;
    std::string backup;
  };
  const std::string absolute = PathOf("a.txt").string();
  const std::vector<Case> cases = {
      {"a.txt", ".txt", "a.txt"},
      {"A.TXT", ".txt", "A.txt"},
      {"a.txt", ".TXT", "a.TXT"},
      {"a.txt", ".txtx", "a.txt"},  // the extension is cut to four characters
      {"readme", ".", "readme."},
      {"readme.", ".", "readme."},
      {"./a.txt", ".txt", "./a.txt"},
      {"lib/../a.txt", ".txt", "lib/../a.txt"},
      {"lib/./b.txt", ".Txt", "lib/./b.Txt"},
      {absolute, ".txt", absolute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " -b " + c.extension);
    if (kWindowsBinary && c.name.ends_with('.')) {
      continue;  // Windows drops the trailing dot of a name: see the DOS-style cases
    }
    Clear();
    MakeFolder("lib");
    WriteFile(c.name, kReadme, 0640);
    WriteFile("last.dat", kReadme);
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", c.extension, c.name, "last.dat"}), 0,
                        Header(k775, kLatin7) + NotConverted(c.name, c.backup) +
                            SavedAs("last.dat", "last" + c.extension.substr(0, 4))));
    EXPECT_TRUE(SameBytes(kReadme, ReadFile(c.name)));
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("last.dat")));
    EXPECT_EQ(RegularFiles().size(), 3u);
  }
}

// A rerun over a glob meets the backups of the first run: each backup's name is its own, so it
// is never converted, and each converted file's backup name is taken. Nothing changes.
TEST_F(ConversionTest, ARerunOverItsOwnBackupsChangesNothing) {
  WriteFile("laiskas.txt", kReadme);
  WriteFile("pastaba.txt", kReadme);
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "laiskas.txt", "pastaba.txt"}), 0,
                      Header(k775, kLatin7) + SavedAs("laiskas.txt", "laiskas.bak") +
                          SavedAs("pastaba.txt", "pastaba.bak")));
  const std::vector<std::string> glob = {"laiskas.bak", "laiskas.txt", "pastaba.bak",
                                         "pastaba.txt"};
  std::vector<std::string> args = {"-c", "775", "lat7", "-b", ".bak"};
  args.insert(args.end(), glob.begin(), glob.end());
  std::string out = Header(k775, kLatin7);
  for (const std::string& name : glob) {
    out += NotConverted(name, name.substr(0, name.find('.')) + ".bak");
  }
  EXPECT_TRUE(Printed(Run(args), 0, out));
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("laiskas.bak")));
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("pastaba.bak")));
  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("laiskas.txt")));
  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("pastaba.txt")));
  EXPECT_EQ(RegularFiles().size(), 4u);
}

// With a backup extension, a name that cannot be renamed and read as a regular file gets the
// failure line, is left alone, and the run goes on.
TEST_F(ConversionTest, FilesThatCannotGetABackupAreLeftAloneAndTheRunGoesOn) {
  MakeFolder("folder");
  WriteFile("folder/inside.txt", kReadme);
  ASSERT_EQ(::symlink("/dev/null", PathOf("null.txt").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.txt", PathOf("dangling.txt").c_str()), 0);
  WriteFile("kept.txt", kReadme);
  WriteFile("kept.bak", "an older backup\r\n");
  WriteFile("good.txt", kReadme);

  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "nofile.txt", "folder", "null.txt",
                           "dangling.txt", "kept.txt", "good.txt"}),
                      0,
                      Header(k775, kLatin7) + NotConverted("nofile.txt", "nofile.bak") +
                          NotConverted("folder", "folder.bak") +
                          NotConverted("null.txt", "null.bak") +
                          NotConverted("dangling.txt", "dangling.bak") +
                          NotConverted("kept.txt", "kept.bak") + SavedAs("good.txt", "good.bak")));

  EXPECT_EQ(Listing(),
            (std::set<std::string>{"dangling.txt", "folder", "folder/inside.txt", "good.bak",
                                   "good.txt", "kept.bak", "kept.txt", "null.txt"}));
  EXPECT_TRUE(S_ISLNK(StatOf("null.txt").st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf("dangling.txt").st_mode));
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("folder/inside.txt")));
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("kept.txt")));
  EXPECT_EQ(ReadFile("kept.bak"), "an older backup\r\n");
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("good.bak")));
  EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("good.txt")));
}

// A FIFO is no regular file either. Opening it for reading would wait for a writer that never
// comes; a program that waits is broken off with Ctrl-C and so fails with status 255.
TEST_F(ConversionTest, AFifoGetsNoBackupAndTheRunGoesOn) {
  ONLY_ON_POSIX_HOST("a FIFO is a POSIX file type; under Wine opening one waits like a POSIX open");
  ASSERT_EQ(::mkfifo(PathOf("pipe.txt").c_str(), 0644), 0);
  WriteFile("good.txt", kReadme);
  RunOptions options;
  options.interrupt_when_waiting = true;
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "pipe.txt", "good.txt"}, options), 0,
                      Header(k775, kLatin7) + NotConverted("pipe.txt", "pipe.bak") +
                          SavedAs("good.txt", "good.bak")));
  EXPECT_TRUE(S_ISFIFO(StatOf("pipe.txt").st_mode));
  EXPECT_EQ(Listing(), (std::set<std::string>{"good.bak", "good.txt", "pipe.txt"}));
}

// Without a backup extension a file that cannot be opened stops the run; earlier files stay
// converted, later ones are not touched.
TEST_F(ConversionTest, InPlaceConversionOfAFileThatCannotBeOpenedStopsTheRun) {
  MakeFolder("folder");
  for (const std::string bad : {"nofile.txt", "folder", ""}) {
    SCOPED_TRACE(bad);
    WriteFile("first.txt", kReadme);
    WriteFile("last.txt", kReadme);
    EXPECT_TRUE(
        Printed(Run({"-c", "775", "lat7", "first.txt", bad, "last.txt"}), 1,
                Header(k775, kLatin7) + Lines({"first.txt", bad, "vrk: File not found: " + bad})));
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("first.txt")));
    EXPECT_TRUE(SameBytes(kReadme, ReadFile("last.txt")));
    EXPECT_EQ(Listing(), (std::set<std::string>{"first.txt", "folder", "last.txt"}));
  }
}

TEST_F(ConversionTest, HeaderNamesBothCharsetsEvenWithoutFiles) {
  struct Case {
    std::vector<std::string> args;
    int from;
    int to;
  };
  const std::vector<Case> cases = {
      {{"-c", "775", "lat7"}, k775, kLatin7},
      {{"-c", "775", "lat7", "-b", ".bak"}, k775, kLatin7},
      {{"-c", "775", "lat7", "-b"}, k775, kLatin7},
      {{"-c", "772", "1257"}, k775, kLatin7},
      {{"-c", "772 774", "Baltic-RIM"}, k775, kLatin7},
      {{"-c", "LAT7", "Latin-4"}, kLatin7, kLatin4},
      {{"-c", "ISO-8859-10", "773"}, kLatin4, kKbl},
      {{"-c", "KBL", "ascii"}, kKbl, kAscii},
      {{"-c", "770", "ASCII"}, k770, kAscii},
      {{"-c", "brim", "lat6"}, kLatin7, kLatin4},
      {{"-c", "iso-8859-4", "iso-8859-4"}, kLatin4, kLatin4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_TRUE(Printed(Run(c.args), 0, Header(c.from, c.to)));
  }
  EXPECT_TRUE(Listing().empty());
}

// An unknown source stops the run before the target is looked at; nothing is touched.
TEST_F(ConversionTest, UnknownCharsetStopsTheRunBeforeAnyFile) {
  WriteFile("a.txt", kReadme);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"-c", "xyz", "lat7", "a.txt"}, "vrk: Unknown charset: xyz\r\n"},
      {{"-c", "xyz", "qqq", "a.txt"}, "vrk: Unknown charset: xyz\r\n"},
      {{"-c", "ascii", "lat7", "a.txt"}, "vrk: Unknown charset: ascii\r\n"},
      {{"-c", "ASCII", "lat7", "a.txt"}, "vrk: Unknown charset: ASCII\r\n"},
      {{"-c", "lat", "lat7", "a.txt"}, "vrk: Unknown charset: lat\r\n"},
      {{"-c", "8859", "lat7", "a.txt"}, "vrk: Unknown charset: 8859\r\n"},
      {{"-c", "775 lat7", "lat7", "a.txt"}, "vrk: Unknown charset: 775 lat7\r\n"},
      {{"-c", "775", "qqq", "a.txt"}, "vrk: Unknown charset: qqq\r\n"},
      {{"-c", "775", "Lat7x", "a.txt"}, "vrk: Unknown charset: Lat7x\r\n"},
      {{"-c", "775", "-b", ".bak", "a.txt"}, "vrk: Unknown charset: -b\r\n"},
      {{"-c", "775", "", "a.txt"}, "vrk: Unknown charset: \r\n"},
      {{"-c", "775"}, "vrk: Unknown charset: \r\n"},
      {{"-c"}, "vrk: Unknown charset: \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_TRUE(Printed(Run(c.args), 1, c.out));
  }
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("a.txt")));
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt"}));
}

TEST_F(ConversionTest, DashAsFirstFileFiltersStandardInputWithNothingElsePrinted) {
  EXPECT_TRUE(
      Printed(Run({"-c", "775", "ascii", "-"}, WithStdin(kReadme)), 0, Encode(kPoem, kAscii)));
  EXPECT_TRUE(
      Printed(Run({"-c", "775", "lat7", "-b", ".bak", "-"}, WithStdin(kReadme)), 0, kReadmeLatin7));
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-"}), 0, ""));  // empty input

  RunOptions pieces;
  const std::string big = EveryByte(70000);
  pieces.stdin_chunks = {{big.substr(0, 100), big.substr(100, 30000), big.substr(30100)}};
  const RunResult result = Run({"-c", "770", "lat4", "-"}, pieces);
  EXPECT_TRUE(result.exited && result.status == 0 && result.err.empty()) << result;
  EXPECT_TRUE(SameBytes(Converted(big, k770, kLatin4), result.out));
  EXPECT_TRUE(Listing().empty());
}

// Console lines and converted standard input share standard output in the order of the files.
TEST_F(ConversionTest, DashAmongLaterFilesKeepsOutputInProgramOrder) {
  const std::string input = Encode("Žąsys ir gervės.\r\n", k775);
  const std::string output = Encode("Žąsys ir gervės.\r\n", kLatin7);
  WriteFile("a.txt", kReadme);
  WriteFile("b.txt", kReadme);
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "a.txt", "-", "b.txt"}, WithStdin(input)), 0,
                      Header(k775, kLatin7) + "a.txt\r\n" + output + "b.txt\r\n"));
  EXPECT_TRUE(SameBytes(Encode(kPoem, kLatin7), ReadFile("a.txt")));
  EXPECT_TRUE(SameBytes(Encode(kPoem, kLatin7), ReadFile("b.txt")));

  WriteFile("c.txt", kReadme);
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "c.txt", "-"}, WithStdin(input)), 0,
                      Header(k775, kLatin7) + SavedAs("c.txt", "c.bak") + output));

  WriteFile("d.txt", kReadme);
  EXPECT_TRUE(
      Printed(Run({"-c", "775", "lat7", "-", "d.txt"}, WithStdin(input)), 0, output + "d.txt\r\n"));
}

// Sizes around the 1024-byte block and beyond any host buffer, in place and through a backup.
TEST_F(ConversionTest, ConversionKeepsTheLengthWhateverTheSize) {
  for (std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 2048u, 4097u, 70000u}) {
    SCOPED_TRACE(size);
    Clear();
    const std::string original = EveryByte(size);
    const std::string converted = Converted(original, k775, kLatin7);
    WriteFile("in-place.txt", original);
    WriteFile("copied.txt", original);
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "in-place.txt"}), 0,
                        Header(k775, kLatin7) + "in-place.txt\r\n"));
    EXPECT_TRUE(SameBytes(converted, ReadFile("in-place.txt")));
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "copied.txt"}), 0,
                        Header(k775, kLatin7) + SavedAs("copied.txt", "copied.bak")));
    EXPECT_TRUE(SameBytes(converted, ReadFile("copied.txt")));
    EXPECT_TRUE(SameBytes(original, ReadFile("copied.bak")));
  }
}

// For every source and target only the source's 18 letter codes change.
TEST_F(ConversionTest, OnlyTheSourceLettersChangeForEveryPairOfCharsets) {
  const std::string every_byte = EveryByte(512);
  for (int from = k775; from <= kLatin4; ++from) {
    for (int to = kAscii; to <= kLatin4; ++to) {
      const std::string& from_name = kTypedNames[static_cast<std::size_t>(from)];
      const std::string& to_name = kTypedNames[static_cast<std::size_t>(to)];
      SCOPED_TRACE(testing::Message() << from_name << " to " << to_name);
      WriteFile("all.bin", every_byte);
      EXPECT_TRUE(
          Printed(Run({"-c", from_name, to_name, "all.bin"}), 0, Header(from, to) + "all.bin\r\n"));
      const std::string out = ReadFile("all.bin");
      EXPECT_TRUE(SameBytes(Converted(every_byte, from, to), out));
      std::size_t changed = 0;
      for (std::size_t i = 0; i < out.size(); ++i) {
        changed += out[i] != every_byte[i] ? 1u : 0u;
      }
      EXPECT_LE(changed, 2u * kLetterCount);
      if (from == to) {
        EXPECT_EQ(changed, 0u);
      }
    }
  }
}

TEST_F(ConversionTest, EveryLetterRowBecomesBareLettersInAscii) {
  for (int from = k775; from <= kLatin4; ++from) {
    SCOPED_TRACE(kTypedNames[static_cast<std::size_t>(from)]);
    const auto& codes = kLetterCodes[static_cast<std::size_t>(from)];
    const std::string stdin_bytes(codes.begin(), codes.end());
    EXPECT_TRUE(Printed(Run({"-c", kTypedNames[static_cast<std::size_t>(from)], "ascii", "-"},
                            WithStdin(stdin_bytes)),
                        0, "ACEEISUUZaceeisuuz"));
  }
}

// A second pass with the same pair converts again: 775 Š is 0xBE, which becomes Latin-7 Š 0xD0,
// which is 775 ą and so becomes Latin-7 ą 0xE0; 0xE0 itself is no 775 letter and stays.
TEST_F(ConversionTest, ConvertingTwiceConvertsAgain) {
  WriteFile("twice.txt", "\xBE\xD0\xE0");
  ASSERT_TRUE(
      Printed(Run({"-c", "775", "lat7", "twice.txt"}), 0, Header(k775, kLatin7) + "twice.txt\r\n"));
  EXPECT_EQ(ReadFile("twice.txt"), "\xD0\xE0\xE0");
  ASSERT_TRUE(
      Printed(Run({"-c", "775", "lat7", "twice.txt"}), 0, Header(k775, kLatin7) + "twice.txt\r\n"));
  EXPECT_EQ(ReadFile("twice.txt"), "\xE0\xE0\xE0");
}

}  // namespace
}  // namespace korvane_test
