// korvane convert on files: every code page to UTF-8 and back against iconv, what each line
// says, the exit statuses, refusals that leave the file as it was, backups and the dry run.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sample_folder.h"

namespace korvane_test {
namespace {

// Runs the convert command on files written into the fixture's folder and compares three things:
// what it printed, its exit status, and the bytes left on disk. Iconv serves as the independent
// reference, both to make input in a given page and to say what the converted bytes must be. The
// round trip uses PrintableBytes to cover whole pages, while the other tests use short texts or
// the fixture's text_ and bytes_. Several tests also compare Listing, so a stray temporary or
// backup file fails them.
class KorvaneConvert : public SampleFolderTest {};

// Every printable character of the page: ASCII and each high byte iconv knows, but no control
// character (a text with those would look binary).
std::string PrintableBytes(std::string_view iconvName) {
  std::string bytes;
  for (unsigned b = 0x20; b < 0x100; ++b) {
    const std::string one(1, static_cast<char>(b));
    const auto utf8 = Iconv(one, iconvName, "UTF-8");
    // DEL is a control character that iconv converts without complaint, so it is excluded by
    // number. A byte with no character gives no result and has to be skipped before utf8 is
    // dereferenced below.
    if (b == 0x7F || !utf8) {
      continue;
    }
    const auto first = static_cast<unsigned char>((*utf8)[0]);
    // In UTF-8 these controls are C2 80 to C2 9F, while the no-break space U+00A0 is C2 A0 and
    // stays in. A lead byte C2 always has a second byte, so index 1 exists.
    if (first == 0xC2 && static_cast<unsigned char>((*utf8)[1]) < 0xA0) {
      continue;  // U+0080 to U+009F
    }
    bytes += one;
    // Breaks the text after 0x3F, 0x5F and so on. A skipped byte never gets here, so after 0x7E
    // the line runs on into the high bytes.
    if (b % 32 == 31) {
      bytes += '\n';
    }
  }
  return bytes + "\n";
}

TEST_F(KorvaneConvert, EveryCodePageToUtf8AndBackIsIconvsResult) {
  // Sizes both the reserve and the array below. Raising it without adding a name would leave a
  // null pointer in the array, from which no std::string can be built.
  constexpr std::size_t kOtherPages = 11;
  std::vector<std::pair<std::string, std::string>> pages;
  pages.reserve(kPages.size() + kOtherPages);
  for (const auto& page : kPages) {
    pages.emplace_back(page.name, page.iconv);
  }
  for (const char* other : std::array<const char*, kOtherPages>{
           "CP437", "CP850", "CP852", "CP866", "KOI8-R", "WINDOWS-1250", "WINDOWS-1251",
           "WINDOWS-1252", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5"}) {
    std::string name = other;
    // The expected lines print the names in lower case, so CP437 is both passed and expected as
    // cp437. The lambda takes unsigned char because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    pages.emplace_back(name, other);
  }
  for (const auto& [name, iconvName] : pages) {
    const std::string bytes = PrintableBytes(iconvName);
    const std::string utf8 = *Iconv(bytes, iconvName, "UTF-8");
    WriteFile("all.txt", bytes);
    EXPECT_TRUE(Printed(Run({"convert", "--from", name, "--to", "utf-8", "all.txt"}), 0,
                        "all.txt: " + name + " -> utf-8\n"));
    EXPECT_TRUE(SameBytes(utf8, ReadFile("all.txt"))) << name;
    // Reads the file the first run wrote, so the two runs must stay in this order.
    EXPECT_TRUE(Printed(Run({"convert", "--from", "utf-8", "--to", name, "all.txt"}), 0,
                        "all.txt: utf-8 -> " + name + "\n"));
    // Compared with iconv's own encoding and not with the starting bytes, so iconv decides if a
    // page has two codes for one character.
    EXPECT_TRUE(SameBytes(*Iconv(utf8, "UTF-8", iconvName), ReadFile("all.txt"))) << name;
    EXPECT_EQ(Listing(), (std::set<std::string>{"all.txt"}));
  }
}

TEST_F(KorvaneConvert, BetweenCodePagesEveryCharacterMoves) {
  const std::string text = SampleText(kPages[0]);  // its marks fit ISO-8859-13 too
  WriteFile("a.txt", *Iconv(text, "UTF-8", "CP770"));
  // The short name 770 is accepted, and the printed line gives the full cp770.
  EXPECT_TRUE(Printed(Run({"convert", "--from", "770", "--to", "iso-8859-13", "a.txt"}), 0,
                      "a.txt: cp770 -> iso-8859-13\n"));
  EXPECT_TRUE(SameBytes(*Iconv(text, "UTF-8", "ISO-8859-13"), ReadFile("a.txt")));
}

TEST_F(KorvaneConvert, StatusZeroWhenEveryFileIsDoneAlreadyOrAscii) {
  const std::string text = SampleText(kPages[5]);
  WriteFile("775.txt", *Iconv(text, "UTF-8", "CP775"));
  WriteFile("utf8.txt", text);
  WriteFile("ascii.txt", "Labas\n");
  // No --from is given, so the page of 775.txt has to be found from its bytes. Files that need no
  // change still count as success.
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "775.txt", "utf8.txt", "ascii.txt"}), 0,
                      "775.txt: cp775 -> utf-8\n"
                      "utf8.txt: already utf-8\n"
                      "ascii.txt: ascii, nothing to change\n"));
  EXPECT_EQ(ReadFile("775.txt"), text);
  EXPECT_EQ(ReadFile("utf8.txt"), text);
}

TEST_F(KorvaneConvert, EachRefusalMakesStatus1AndLeavesTheFileAsItWas) {
  const std::string box = *Iconv("Lentelė: ╔══╗ čia\n", "UTF-8", "CP775");
  struct Case {
    std::vector<std::string> args;
    std::string bytes;
    std::string out;
    std::string err;
  };
  // Byte positions count from 0 in the input as stored: in the first case "Lentelė: " takes bytes
  // 0 to 8 in CP775, so the first box character is at 9. In "Ne\xC5\xA1ta \xC5" the lone lead byte
  // is at 7. Inputs holding NULs give their length, since a plain literal would end at the first
  // one.
  const std::vector<Case> cases = {
      {{"convert", "--from", "cp775", "--to", "windows-1257", "f.txt"},
       box,
       "f.txt: no mapping for U+2554 at byte 9 in windows-1257, not converted\n",
       ""},
      {{"convert", "--to", "utf-8", "f.txt"},
       std::string("ELF\0\0\x01", 6),
       "f.txt: binary, skipped\n",
       ""},
      {{"convert", "--to", "utf-8", "f.txt"},
       "Kaina 5\xA0Lt.\n",
       "f.txt: no-letters (bytes above 0x7F but no Lithuanian letter code), not converted; name "
       "the charset with --from\n",
       ""},
      {{"convert", "--from", "cp775", "--to", "cp770", "f.txt"},
       "Ne\xC5\xA1ta\n",
       "f.txt: already utf-8, not converted from cp775\n",
       ""},
      // UTF-8 named into UTF-8: a file that is not would pass as it is.
      {{"convert", "--from", "utf-8", "--to", "utf-8", "f.txt"},
       "\xD0iandien \xE7\xD0sys skrido vir\xE7 e\xED\xD0ro.\n",
       "f.txt: not valid UTF-8, not converted\n",
       ""},
      {{"convert", "--from", "utf-8", "--to", "cp775", "f.txt"},
       "a\xFFz\n",
       "f.txt: invalid UTF-8 at byte 1, not converted\n",
       ""},
      {{"convert", "--from", "utf-8", "--to", "cp775", "f.txt"},
       "Ne\xC5\xA1ta \xC5",
       "f.txt: UTF-8 cut short at byte 7, not converted\n",
       ""},
      {{"convert", "--to", "utf-8", "f.txt", "missing.txt"},
       "plain\n",
       "f.txt: ascii, nothing to change\n",
       // Wine and Windows word the error differently.
       kWindowsBinary ? "korvane: missing.txt: "
                      : "korvane: missing.txt: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty folder, or the listing check would see files of the case
    // before.
    Clear();
    WriteFile("f.txt", c.bytes);
    const auto result = Run(c.args);
    EXPECT_TRUE(result.exited);
    // A file left as it was is 1; an error, said on standard error, is 2.
    EXPECT_EQ(result.status, c.err.empty() ? 1 : 2) << c.out;
    EXPECT_EQ(result.out, c.out);
    if (kWindowsBinary) {
      // Only the start is compared, because the system's wording follows it.
      EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    } else {
      EXPECT_EQ(result.err, c.err);
    }
    EXPECT_TRUE(SameBytes(c.bytes, ReadFile("f.txt"))) << c.out;
    EXPECT_EQ(Listing(), (std::set<std::string>{"f.txt"})) << c.out;
  }
}

TEST_F(KorvaneConvert, TooShortAsksForTheCharset) {
  // One letter above 0x7F, below the three the message asks for.
  WriteFile("f.txt", "Labas \xE8ia.\n");
  const auto result = Run({"convert", "--to", "utf-8", "f.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "f.txt: too-short (too short to tell: fewer than 3 letters above 0x7F), "
            "not converted; name the charset with --from if you know it\n");
  EXPECT_EQ(ReadFile("f.txt"), "Labas \xE8ia.\n");
  EXPECT_TRUE(Printed(Run({"convert", "--from", "lat7", "--to", "utf-8", "f.txt"}), 0,
                      "f.txt: iso-8859-13 -> utf-8\n"));
  EXPECT_EQ(ReadFile("f.txt"), "Labas čia.\n");
}

TEST_F(KorvaneConvert, SubstituteWritesAQuestionMark) {
  // The same text is refused without --substitute. Its four box characters become four question
  // marks, while ė and č have codes in Windows-1257 and survive.
  WriteFile("f.txt", *Iconv("Lentelė: ╔══╗ čia\n", "UTF-8", "CP775"));
  EXPECT_TRUE(
      Printed(Run({"convert", "--from", "cp775", "--to", "windows-1257", "--substitute", "f.txt"}),
              0, "f.txt: cp775 -> windows-1257, 4 characters substituted\n"));
  EXPECT_EQ(ReadFile("f.txt"), *Iconv("Lentelė: ???? čia\n", "UTF-8", "WINDOWS-1257"));
}

TEST_F(KorvaneConvert, ABackupIsKeptAndNeverReplaced) {
  WriteFile("f.txt", bytes_);
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".orig", "f.txt"}), 0,
                      "f.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("f.txt"), text_);
  EXPECT_EQ(ReadFile("f.txt.orig"), bytes_);

  // The suffix is added to the whole name, so this file occupies the backup's place. The run must
  // then leave both files untouched, not convert without a backup.
  WriteFile("g.txt", bytes_);
  WriteFile("g.txt.orig", "keep me\n");
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".orig", "g.txt"}), 1,
                      "g.txt: backup g.txt.orig already exists, not converted\n"));
  EXPECT_EQ(ReadFile("g.txt"), bytes_);
  EXPECT_EQ(ReadFile("g.txt.orig"), "keep me\n");
  EXPECT_EQ(Listing(), (std::set<std::string>{"f.txt", "f.txt.orig", "g.txt", "g.txt.orig"}));
}

TEST_F(KorvaneConvert, DryRunSaysTheSameAndWritesNothing) {
  WriteFile("d/a.txt", bytes_);
  WriteFile("d/b.txt", "Labas \xE8ia.\n");
  WriteFile("d/c.txt", "plain\n");
  // A fixed old time shows up even a rewrite with identical bytes.
  SetMtime("d/a.txt", {1000000000, 0});
  const auto listing = Listing();
  const auto result = Run({"convert", "-n", "-r", "-b", ".bak", "--to", "utf-8", "d"});
  // The too-short d/b.txt alone makes this 1, as in a real run.
  EXPECT_EQ(result.status, 1);
  // Start and end are matched separately, which leaves out the long too-short explanation but
  // still fixes the order a, b, c.
  EXPECT_EQ(result.out.rfind(Walked("d/a.txt: cp775 -> utf-8 (dry run)\nd/b.txt: too-short ("), 0),
            0u)
      << result.out;
  EXPECT_TRUE(result.out.ends_with(Walked("d/c.txt") + ": ascii, nothing to change\n"))
      << result.out;
  EXPECT_EQ(Listing(), listing);
  EXPECT_EQ(ReadFile("d/a.txt"), bytes_);
  EXPECT_EQ(MtimeOf("d/a.txt"), (Stamp{1000000000, 0}));
}

TEST_F(KorvaneConvert, BinaryFilesNamedOrMetInAWalkAreLeftWithStatus1) {
  const std::string text = SampleText(kPages[5]);
  WriteFile("d/a.txt", *Iconv(text, "UTF-8", "CP775"));
  // The literal is split because E is a hex digit and would be read as part of the \x7F escape.
  // The length 7 keeps the three NULs.
  WriteFile("d/b.bin", std::string("\x7F"
                                   "ELF\0\0\0",
                                   7));
  EXPECT_TRUE(Printed(Run({"convert", "-r", "--to", "utf-8", "d"}), 1,
                      Walked("d/a.txt: cp775 -> utf-8\nd/b.bin: binary, skipped\n")));
  EXPECT_TRUE(
      Printed(Run({"convert", "--to", "utf-8", "d/b.bin"}), 1, "d/b.bin: binary, skipped\n"));
  // Without -r a folder is an error and not a skipped file, hence 2 and a line on standard error.
  const auto folder = Run({"convert", "--to", "utf-8", "d"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "korvane: d: is a directory (-r walks it)\n");
}

TEST_F(KorvaneConvert, AnEntryNameTakesTheMemberFromTheVerdict) {
  const std::string text = SampleText(kPages[7]);
  WriteFile("f.txt", *Iconv(text, "UTF-8", "WINDOWS-1257"));
  // The same lat7 printed iso-8859-13 for the short note above; here the text was written in
  // Windows-1257 and that member is named. The spelling utf8 is accepted and printed as utf-8.
  EXPECT_TRUE(Printed(Run({"convert", "--from", "lat7", "--to", "utf8", "f.txt"}), 0,
                      "f.txt: windows-1257 -> utf-8\n"));
  EXPECT_EQ(ReadFile("f.txt"), text);
}

}  // namespace
}  // namespace korvane_test
