// DOS-style names on the Windows build, run under Wine (which maps drive Z: to "/"): drive
// letters, "\" paths, names that ignore case, a trailing dot, and each drive's own current
// directory. Skipped for a POSIX build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "lithuanian_text.h"
#include "scratch_folder.h"
#include "wine_console.h"

namespace korvane_test {
namespace {

constexpr const char* kWindowsOnly = "DOS-style names are native on Windows only";

const std::string kOriginal = Encode(kPoem, k775);
const std::string kConverted = Encode(kPoem, kLatin7);

// The Windows name of a path below "/": Wine's drive Z:.
std::string DosPath(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string SavedAs(const std::string& name, const std::string& backup) {
  return name + " (original saved as " + backup + ")\r\n\r\n";
}

using DosNamesTest = ScratchFolderTest;

TEST_F(DosNamesTest, DetectionOpensFilesByDriveBackslashAndAnyCase) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("sub/Notes.txt", kOriginal);
  const std::vector<std::string> names = {
      "sub\\Notes.txt",
      "SUB\\NOTES.TXT",
      "Z:sub\\notes.txt",
      "z:sub/../sub\\Notes.txt",
      DosPath(PathOf("sub/Notes.txt")),
      "sub\\notes.TXT.",
  };
  const RunResult reference = Run({"sub/Notes.txt"});
  ASSERT_TRUE(reference.exited && reference.status == 0) << reference;
  const std::string report = reference.out.substr(reference.out.find("\r\n") + 2);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Printed(Run({name}), 0, Lines({name}) + report));
  }
}

TEST_F(DosNamesTest, BackupGoesBesideTheFileWhateverFormItsNameTakes) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  struct Case {
    std::string file;         // where the file lies, below the scratch folder
    std::string name;         // as typed
    std::string backup;       // the backup name printed
    std::string backup_file;  // where the backup lies
  };
  const std::string folder = DosPath(Folder());
  const std::vector<Case> cases = {
      {"notes.txt", "Z:notes.txt", "Z:notes.bak", "notes.bak"},
      {"notes.txt", "z:notes.txt", "z:notes.bak", "notes.bak"},
      {"notes.txt", folder + "\\notes.txt", folder + "\\notes.bak", "notes.bak"},
      {"sub/notes.txt", "sub\\notes.txt", "sub\\notes.bak", "sub/notes.bak"},
      {"notes.txt", "Z:sub\\..\\notes.txt", "Z:sub\\..\\notes.bak", "notes.bak"},
      {"sub/deeper/verylongname.txt", "sub/deeper\\verylongname.txt", "sub/deeper\\verylong.bak",
       "sub/deeper/verylong.bak"},
      {"sub/Notes.txt", "SUB\\Notes.txt", "SUB\\Notes.bak", "sub/Notes.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    MakeFolder("sub/deeper");
    WriteFile(c.file, kOriginal);
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", c.name}), 0,
                        Header(k775, kLatin7) + SavedAs(c.name, c.backup)));
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{c.file, c.backup_file}));
    EXPECT_TRUE(SameBytes(kOriginal, ReadFile(c.backup_file)));
    EXPECT_TRUE(SameBytes(kConverted, ReadFile(c.file)));
  }
}

// A backup name that is the file itself once case, ".", "..", a drive and a trailing dot are
// seen through can hold no backup: the file gets the backup failure line and stays as it is.
TEST_F(DosNamesTest, ABackupNameThatIsTheFileItselfLeavesTheFileAlone) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  struct Case {
    std::string file;
    std::string name;
    std::string extension;
    std::string backup;
  };
  const std::string absolute = DosPath(PathOf("notes"));
  const std::vector<Case> cases = {
      {"Notes.txt", "NOTES.TXT", ".txt", "NOTES.txt"},
      {"notes.txt", "Z:NOTES.txt", ".TXT", "Z:NOTES.TXT"},
      {"notes.txt", absolute + ".txt", ".Txt", absolute + ".Txt"},
      {"sub/notes.txt", "SUB\\..\\sub\\.\\NOTES.TXT", ".txt", "SUB\\..\\sub\\.\\NOTES.txt"},
      {"readme", "readme.", ".", "readme."},
      {"readme", "README.", ".", "README."},
      {"readme", "readme", ".", "readme."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " with -b " + c.extension);
    Clear();
    WriteFile(c.file, kOriginal);
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", c.extension, c.name}), 0,
                        Header(k775, kLatin7) + "Cannot create backup file " + c.backup + ", " +
                            c.name + " not converted\r\n"));
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{c.file}));
    EXPECT_TRUE(SameBytes(kOriginal, ReadFile(c.file)));
  }
}

// Names ignore case, so a backup whose name differs only in case is taken: nothing is renamed,
// nothing converted, and the older backup keeps its bytes and its own spelling.
TEST_F(DosNamesTest, ABackupDifferingOnlyInCaseIsNeverOverwritten) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  struct Case {
    std::string file;
    std::string old_backup;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"a.txt", "A.BAK", "a.txt"},
      {"Notes.txt", "notes.Bak", "NOTES.TXT"},
      {"sub/a.txt", "sub/A.bak", "Sub\\A.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    WriteFile(c.file, kOriginal);
    WriteFile(c.old_backup, "an older backup\r\n");
    const std::string backup = c.name.substr(0, c.name.rfind('.')) + ".bak";
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", c.name}), 0,
                        Header(k775, kLatin7) + "Cannot create backup file " + backup + ", " +
                            c.name + " not converted\r\n"));
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{c.file, c.old_backup}));
    EXPECT_EQ(ReadFile(c.old_backup), "an older backup\r\n");
    EXPECT_TRUE(SameBytes(kOriginal, ReadFile(c.file)));
  }
}

// The read-only attribute stays with the backup; the file written anew has ordinary attributes
// (Wine shows read-only as no write permission, and ordinary attributes as 0644 under umask 022).
TEST_F(DosNamesTest, TheNewFileHasOrdinaryAttributes) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  for (const mode_t original : {0644u, 0444u}) {
    SCOPED_TRACE(::testing::Message() << "mode 0" << std::oct << original);
    Clear();
    WriteFile("notes.txt", kOriginal, original);
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "notes.txt"}), 0,
                        Header(k775, kLatin7) + SavedAs("notes.txt", "notes.bak")));
    EXPECT_EQ(ModeOf("notes.bak"), original);
    EXPECT_EQ(ModeOf("notes.txt"), 0644u);
    EXPECT_TRUE(SameBytes(kConverted, ReadFile("notes.txt")));
  }
}

// cmd hands "*.txt" on as typed; the program gives itself the names a POSIX shell would: those
// of that folder the last component matches, sorted, a name starting with a dot left out.
TEST_F(DosNamesTest, WildcardsAreTheNamesTheyMatch) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  for (const char* name : {"b.txt", "a.txt", "C.TXT", "a.txtx", ".hidden.txt", "sub/d.txt"}) {
    WriteFile(name, kOriginal);
  }
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "*.txt"}), 0,
                      Header(k775, kLatin7) + SavedAs("a.txt", "a.bak") +
                          SavedAs("b.txt", "b.bak") + SavedAs("C.TXT", "C.bak")));
  EXPECT_EQ(RegularFiles(), (std::set<std::string>{"a.txt", "a.bak", "b.txt", "b.bak", "C.TXT",
                                                   "C.bak", "a.txtx", ".hidden.txt", "sub/d.txt"}));
  EXPECT_TRUE(SameBytes(kConverted, ReadFile("C.TXT")));
  EXPECT_TRUE(SameBytes(kOriginal, ReadFile("a.txtx")));
  EXPECT_TRUE(SameBytes(kOriginal, ReadFile("sub/d.txt")));
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "sub\\?.*"}), 0,
                      Header(k775, kLatin7) + SavedAs("sub\\d.txt", "sub\\d.bak")));
}

// A pattern that matches nothing, or one quoted (an argument with a blank reaches the program
// quoted), is a name like any other: "File not found", as for a name that is not there.
TEST_F(DosNamesTest, AWildcardMatchingNothingOrQuotedIsNotFound) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("two words/a.txt", kOriginal);
  const RunResult missing = Run({"-c", "775", "lat7", "missing.txt"});
  ASSERT_EQ(missing.status, 1) << missing;
  const auto as = [&](const std::string& name) {
    RunResult expected = missing;
    for (std::string* text : {&expected.out, &expected.err}) {
      for (std::size_t at = 0; (at = text->find("missing.txt", at)) != std::string::npos;) {
        text->replace(at, 11, name);
        at += name.size();
      }
    }
    return expected;
  };
  for (const std::string name : {"nothing*.txt", "two words\\*.txt", "two words/?.txt"}) {
    SCOPED_TRACE(name);
    const RunResult run = Run({"-c", "775", "lat7", name});
    const RunResult expected = as(name);
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
  }
  EXPECT_TRUE(SameBytes(kOriginal, ReadFile("two words/a.txt")));
}

// Folders past the 260 characters of a plain Windows path: the file is found, renamed to its
// backup and written anew there, named relatively or in full.
TEST_F(DosNamesTest, FoldersDeeperThanAPlainPathAllows) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  for (const std::size_t length : {300U, 1000U}) {
    SCOPED_TRACE(length);
    std::string folder = "deep";
    for (int part = 0; folder.size() < length; ++part) {
      folder += "\\folder-" + std::to_string(part) + std::string(40, 'a');
    }
    std::string below = folder;
    std::replace(below.begin(), below.end(), '\\', '/');
    for (const std::string& name :
         {folder + "\\notes.txt", DosPath(PathOf(below)) + "\\notes.txt"}) {
      Clear();
      WriteFile(below + "/notes.txt", kOriginal);
      const std::string backup = name.substr(0, name.size() - 4) + ".bak";
      EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", name}), 0,
                          Header(k775, kLatin7) + SavedAs(name, backup)));
      EXPECT_EQ(RegularFiles(),
                (std::set<std::string>{below + "/notes.txt", below + "/notes.bak"}));
      EXPECT_TRUE(SameBytes(kOriginal, ReadFile(below + "/notes.bak")));
      EXPECT_TRUE(SameBytes(kConverted, ReadFile(below + "/notes.txt")));
    }
  }
}

#if defined(KORVANE_LAUNCHER) && defined(KORVANE_WINEPREFIX)
// What vrk leaves on a terminal that Wine makes its console, and its exit status;
// with a code page, run from cmd once `chcp` has set the console to it.
ConsoleRun OnConsole(const std::filesystem::path& folder, const std::vector<std::string>& args,
                     const std::string& codePage = {}) {
  std::vector<std::string> words = {KORVANE_LAUNCHER, KORVANE_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  if (!codePage.empty()) {
    // Wine's drive Z: is "/"; the arguments here hold no blank.
    std::string line = "chcp " + codePage + " >nul & Z:" + std::string(KORVANE_BINARY);
    std::replace(line.begin(), line.end(), '/', '\\');
    for (const std::string& arg : args) {
      line += ' ' + arg;
    }
    words = {KORVANE_LAUNCHER, "cmd", "/c", line};
  }
  return OnWineConsole(folder, words, KORVANE_WINEPREFIX);
}

// On a terminal that Wine makes its console, a name line reads as typed at the console's code
// page (the C locale's 437 here): it goes to the console in UTF-16. Redirected, the bytes are
// the report's own, as every other test here shows.
TEST_F(DosNamesTest, NamesReadRightOnTheConsole) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("žiūrėk.txt", kOriginal);
  const auto [seen, status] =
      OnConsole(Folder(), {"-c", "775", "lat7", "-b", ".bak", "žiūrėk.txt"});
  EXPECT_EQ(status, 0) << seen;
  EXPECT_NE(seen.find("žiūrėk.txt (original saved as žiūrėk.bak)"), std::string::npos) << seen;
  EXPECT_TRUE(SameBytes(kConverted, ReadFile("žiūrėk.txt")));
}

// On the console each charset line's letters read as the letters they are in that line's
// charset, at any code page: 0xD0 is ą in 775 and Š in Latin-7, and the name reads as typed,
// at the C locale's 437 (which has none of the letters), at 775 (which has the first line's
// bytes as they are) and at 65001 (which has none of the bytes). Redirected, the report keeps
// its own bytes.
TEST_F(DosNamesTest, TheLettersReadRightOnTheConsole) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  WriteFile("laiškas.txt", "Labas\xD0\xD0\xD0\xD0\xD0 \xD0\xD0\xD0\xD0\xD0\xD5\xD5\xD5\xD5\xD5.");
  for (const char* codePage : {"", "775", "65001"}) {
    SCOPED_TRACE(codePage);
    const auto [seen, status] = OnConsole(Folder(), {"laiškas.txt"}, codePage);
    EXPECT_EQ(status, 0) << seen;
    for (const char* line : {"laiškas.txt\r",
                             "    60%  *!   772/774/775                                  "
                             ".........ą....š...\r",
                             "    40%       Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257     "
                             ".....Š............\r"}) {
      EXPECT_NE(seen.find(line), std::string::npos) << line << " in:\n" << seen;
    }
  }
  const RunResult redirected = Run({"laiškas.txt"});
  EXPECT_EQ(redirected.status, 0) << redirected.err;
  EXPECT_NE(redirected.out.find("     .........\xD0....\xD5...\r\n"), std::string::npos)
      << redirected.out;
}
#endif

#ifdef KORVANE_WINEPREFIX
const char* const kWinePrefix = KORVANE_WINEPREFIX;
#else
const char* const kWinePrefix = "";
#endif

// "C:name" is relative to the current directory of drive C, which Windows keeps apart from the
// current drive's (in the variable "=C:"). Drive C is the Wine prefix's drive_c.
TEST_F(DosNamesTest, EachDriveKeepsItsOwnCurrentDirectory) {
  ONLY_ON_WINDOWS_HOST(kWindowsOnly);
  std::string pattern = std::string(kWinePrefix) + "/drive_c/vrk_dos.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path drive_folder = pattern;
  const std::string dos_folder = "C:\\" + drive_folder.filename().string();
  std::filesystem::create_directories(drive_folder / "cur");
  const auto write = [&](const std::string& bytes) {
    std::filesystem::remove_all(drive_folder / "cur");
    std::filesystem::create_directories(drive_folder / "cur");
    std::ofstream(drive_folder / "cur" / "name.txt", std::ios::binary) << bytes;
  };
  const auto read = [&](const char* name) {
    std::ifstream file(drive_folder / "cur" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  RunOptions options;
  options.environment = {"=C:=" + dos_folder + "\\cur"};

  write(kOriginal);
  EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "C:name.txt"}, options), 0,
                      Header(k775, kLatin7) + SavedAs("C:name.txt", "C:name.bak")));
  EXPECT_TRUE(SameBytes(kOriginal, read("name.bak")));
  EXPECT_TRUE(SameBytes(kConverted, read("name.txt")));

  const std::vector<std::string> same_file = {"C:name.txt", "c:NAME.TXT", "C:..\\cur\\name.txt",
                                              dos_folder + "\\cur\\name.txt"};
  for (const std::string& name : same_file) {
    SCOPED_TRACE(name);
    write(kOriginal);
    const std::string backup = name.substr(0, name.rfind('.')) + ".TXT";
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".TXT", name}, options), 0,
                        Header(k775, kLatin7) + "Cannot create backup file " + backup + ", " +
                            name + " not converted\r\n"));
    EXPECT_TRUE(SameBytes(kOriginal, read("name.txt")));
  }
  EXPECT_TRUE(Listing().empty()) << "nothing lands in the current drive's folder";
  std::filesystem::remove_all(drive_folder);
}

}  // namespace
}  // namespace korvane_test
