/*
 * Checks the path helpers as pure text functions: each test runs a table of inputs through one
 * helper and compares the result with the exact text or truth value expected. The tables cover
 * splitting a path, deriving a backup name, expanding to an absolute upper-case path and comparing
 * two expanded paths. No test opens a file, and the tests share no state. A failed row prints its
 * input and the loop goes on to the next.
 */
#include <string>

#include <gtest/gtest.h>

#include "core_words.h"
#include "path_text.h"

namespace vrk {
namespace {

// The extension starts at the first dot after the last separator, so "archive.tar.gz" gives
// "archive" and ".tar.gz", while the dot in "dir.old/file" belongs to the directory. In each row
// the three parts joined give the path back.
TEST(SplitPath, DirectoryNameAndExtension) {
  struct Case {
    std::string_view path, directory, name, extension;
  };
  const Case cases[] = {
      {"texts\\readme.txt", "texts\\", "readme", ".txt"},
      {"texts/readme.txt", "texts/", "readme", ".txt"},
      {"a/b\\c.d", "a/b\\", "c", ".d"},
      {"c:readme.txt", "c:", "readme", ".txt"},
      {"C:\\", "C:\\", "", ""},
      {"readme", "", "readme", ""},
      {"readme.", "", "readme", "."},
      {"archive.tar.gz", "", "archive", ".tar.gz"},
      {"dir.old/file", "dir.old/", "file", ""},
      {".profile", "", "", ".profile"},
      {"verylongname.extension", "", "verylongname", ".extension"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

// The name keeps at most 8 characters and the extension at most 4, its dot included: ".backup"
// becomes ".bac". No dot is added, so "notes.txt" with "bak" gives "notesbak".
TEST(MakeBackupName, KeepsDirectoryTextAndCutsNameAndExtension) {
  struct Case {
    std::string_view path, extension, expected;
  };
  const Case cases[] = {
      {"texts\\readme.txt", ".bak", "texts\\readme.bak"},
      {"texts/readme.txt", ".bak", "texts/readme.bak"},
      {"nofile.txt", ".bak", "nofile.bak"},
      {"notes.txt", "bak", "notesbak"},
      {"notes.txt", ".backup", "notes.bac"},
      {"verylongname.txt", ".bak", "verylong.bak"},
      {"Mixed.Case", ".BaK", "Mixed.BaK"},
      {"readme", ".", "readme."},
      {"../up/a.txt", ".old", "../up/a.old"},
      // The directory is never cut, however long: a cut would move the backup elsewhere.
      {std::string_view("a/very/deep/folder/structure/that/runs/past/seventy-nine/characters/"
                        "easily/x.txt"),
       ".b", "a/very/deep/folder/structure/that/runs/past/seventy-nine/characters/easily/x.b"},
      // A name in UTF-8 is cut by characters, never inside one.
      {"ąžuolėlis.txt", ".bak", "ąžuolėli.bak"},
      {"dir/ąžuolas.txt", ".bak", "dir/ąžuolas.bak"},
      {"šešėliai.txt", ".ąžuo", "šešėliai.ąžu"},
      {"a\U0001F333bcdefghij", ".bak", "a\U0001F333bcdefg.bak"},
      // Bytes that are no UTF-8 are cut as bytes, as is a name with one bad byte in it.
      {"\xC4\x85\xC4\x85\xC4\x85\xC4\x85\xC4.txt", ".bak", "\xC4\x85\xC4\x85\xC4\x85\xC4\x85.bak"},
      {"\xD0\xE0\xFF\x01\xD0\xE0\xFF\x01\xD0.txt", ".bak", "\xD0\xE0\xFF\x01\xD0\xE0\xFF\x01.bak"},
      {"\xC0\x80"
       "abcdefgh.txt",
       ".bak",
       "\xC0\x80"
       "abcdef.bak"},  // an overlong form is no UTF-8
      {"\xED\xA0\x80"
       "abcdefgh",
       ".bak",
       "\xED\xA0\x80"
       "abcde.bak"},  // nor is a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeBackupName(c.path, c.extension), c.expected) << c.path << " " << c.extension;
  }
}

// A leading separator drops the given directory, and ".." stops at the root: four steps up from
// "home/ona" still give "C:\A". A drive in the path replaces the default one, but the directory
// still applies, so "d:file" in "x" is "D:\X\FILE".
TEST(ExpandPath, AbsoluteUpperCasedAndResolved) {
  struct Case {
    std::string_view path, directory, expected;
  };
  const Case cases[] = {
      {"readme.txt", "home/ona", "C:\\HOME\\ONA\\README.TXT"},
      {"readme.txt", "", "C:\\README.TXT"},
      {"texts/readme.txt", "home", "C:\\HOME\\TEXTS\\README.TXT"},
      {"texts\\readme.txt", "home", "C:\\HOME\\TEXTS\\README.TXT"},
      {"/etc/x", "home", "C:\\ETC\\X"},
      {"\\etc\\x", "home", "C:\\ETC\\X"},
      {"./a/./b", "w", "C:\\W\\A\\B"},
      {"../a", "home/ona", "C:\\HOME\\A"},
      {"../../../../a", "home/ona", "C:\\A"},
      {"a/..", "w", "C:\\W"},
      {"..", "", "C:\\"},
      {"d:file", "x", "D:\\X\\FILE"},
      {"d:", "", "D:\\"},
      {"d:\\", "x", "D:\\"},
      {"README.", "w", "C:\\W\\README."},
      {"a//b", "w", "C:\\W\\A\\B"},
      {"", "w", "C:\\W"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandPath(c.path, 'C', c.directory), c.expected) << c.path;
  }
  EXPECT_EQ(DriveOfPath("d:file", 'C'), 'D');
  EXPECT_EQ(DriveOfPath("file", 'C'), 'C');
}

// Exactly one dot at the very end is ignored; two dots, or a dot ending a directory name, make the
// paths differ. Long names are compared whole, not cut to 8 characters as in backup names.
TEST(SameExpandedFile, CaseAndLoneTrailingDot) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\W\\A.TXT", "C:\\W\\A.TXT", true},
      {"C:\\W\\a.txt", "C:\\W\\A.TXT", true},
      {"C:\\W\\README.", "C:\\W\\README", true},
      {"C:\\W\\README..", "C:\\W\\README", false},
      {"C:\\W\\VERYLONGNAME.TXT", "C:\\W\\VERYLONG.TXT", false},
      {"C:\\W\\A.TXT", "C:\\V\\A.TXT", false},
      {"C:\\W\\A.TXT", "D:\\W\\A.TXT", false},
      {"C:\\W.\\A", "C:\\W\\A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameExpandedFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
    // The swapped call catches a comparison that drops the trailing dot from one side only.
    EXPECT_EQ(SameExpandedFile(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

TEST(EqualNoCase, OnlyAsciiLettersFold) {
  EXPECT_TRUE(EqualNoCase("", ""));
  EXPECT_TRUE(EqualNoCase("Ab-9", "aB-9"));
  EXPECT_FALSE(EqualNoCase("a", "ab"));
  EXPECT_FALSE(EqualNoCase("\xE0", "\xC0"));  // Latin-7 ą and Ą are different bytes
  // These two differ only in bit 0x20 (0x5B and 0x7B), just as ASCII upper and lower case do, so
  // folding by that bit without a letter check would fail here.
  EXPECT_FALSE(EqualNoCase("[", "{"));
}

}  // namespace
}  // namespace vrk
