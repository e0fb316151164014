// Detection runs: the report for each input, quick mode, standard input, and the inputs that stop
// a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "lithuanian_text.h"
#include "report_lines.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

// Runs the vrk program on inputs whose letter bytes are known and compares its exit status and
// whole output with an expected text. An expected report is the header, RankLine rows from the
// highest share down, and the legends for the marks used, or one line saying no letters were
// found. The input goes into the scratch folder or to standard input, and the result of Run goes
// to Printed. File-scope strings are initialised from top to bottom, so the header and legends
// must stay above the reports joined from them.
const std::string kReportHeader = std::string(kReportHeaderLine) + "\r\n";
// Expected when some row has '*': a code was seen that no other charset has, as 0xD5 for 775.
const std::string kUniqueLegend = std::string(kUniqueLegendLine) + "\r\n";
// Expected when some row has '!': the charset has every letter code seen. Three 0xC8 give Latin-7
// and Latin-4 this mark but no '*', since they share the code.
const std::string kExclusiveLegend = std::string(kExclusiveLegendLine) + "\r\n";
const std::string kNoLetters = "No Lithuanian letters found\r\n";
// Quick mode uses this wording even when the input is shorter than a kilobyte.
const std::string kNoLettersQuick = "No Lithuanian letters found in first kilobyte\r\n";

// One ranked charset line: percentage, marks, name, and the seen column, in which each of the
// charset's letter codes shows as itself when it was seen and as a dot when not.
std::string RankLine(int percent, bool unique, bool exclusive, int charset,
                     const std::set<unsigned>& seen) {
  // The row start takes 6 + 1 + 2 + 2 + 3 + 45 = 59 characters plus the terminator, so 64 is
  // enough while names stay within 45; snprintf would cut a much longer one short.
  char start[64];
  (void)std::snprintf(start, sizeof start, "%6d%%  %c%c   %-45s", percent, unique ? '*' : ' ',
                      exclusive ? '!' : ' ',
                      kDisplayNames[static_cast<std::size_t>(charset)].data());
  std::string line = start;
  // The order of the charset's table fixes each code's place in the column, whatever order the
  // codes were seen in.
  for (std::uint8_t code : kLetterCodes[static_cast<std::size_t>(charset)]) {
    // The set holds unsigned values, so callers write 0xB5 and not '\xB5', which is negative where
    // char is signed and would never match.
    line.push_back(seen.count(code) != 0 ? static_cast<char>(code) : '.');
  }
  return line + "\r\n";
}

// Filler of ASCII text, `size` bytes, CR LF line ends included.
std::string AsciiFiller(std::size_t size) {
  const std::string pattern = "Labas rytas, Vilniau! Kaip sekasi?\r\n";
  std::string text;
  while (text.size() < size) {
    text += pattern;
  }
  // Cuts the last repetition, perhaps in mid-line: 300 bytes take nine copies of the 36-byte
  // pattern, 324 bytes, less 24.
  text.resize(size);
  return text;
}

// 3000 bytes whose first kilobyte holds one 770 letter, as its last byte, and whose rest holds
// three 775 letters, the first of them at offset 1024.
std::string KilobyteBoundaryText() {
  std::string text = AsciiFiller(3000);
  text[1023] = '\x85';
  text[1024] = '\xB5';
  text[2000] = '\xB5';
  text[2999] = '\xB5';
  return text;
}

// Three 0xB5 against one 0x85 make 75% and 25%. Each code belongs to only one of the two charsets,
// so both rows get '*' and neither gets '!'.
const std::string kBoundaryWholeReport = kReportHeader + RankLine(75, true, false, k775, {0xB5}) +
                                         RankLine(25, true, false, k770, {0x85}) + kUniqueLegend;
// Only the 0x85 at offset 1023 counts here, so 770 takes 100% and both marks. Counting one byte
// more would bring in 775.
const std::string kBoundaryQuickReport =
    kReportHeader + RankLine(100, true, true, k770, {0x85}) + kUniqueLegend + kExclusiveLegend;

// The example of the detection report: ten 0xD0 and five 0xD5 among ASCII bytes.
const std::string kTenAndFive =
    std::string("Ab") + std::string(10, '\xD0') + " c" + std::string(5, '\xD5') + "\r\n";
// Written out in full, not built by RankLine, so the column layout is held to fixed text. 775 has
// both codes and scores 15, Latin-7 has only 0xD0 and scores 10; of 25 that is 60% and 40%.
const std::string kTenAndFiveReport =
    kReportHeader +
    "    60%  *!   772/774/775                                  ........."
    "\xD0"
    "...."
    "\xD5"
    "...\r\n"
    "    40%       Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257     ....."
    "\xD0"
    "............\r\n" +
    kUniqueLegend + kExclusiveLegend;

struct ReportCase {
  const char* what;
  std::string content;
  std::string report;  // everything after the name line
};

// A letter byte adds one to every charset that has it, and a share is the score over the sum of
// scores, truncated. For 0xDE and 0xF7 the scores are 2, 1 and 1, hence 50%, 25% and 25%. Equal
// shares have a fixed order too: Latin-7 comes before Latin-4. The last case gives its length, 10,
// because the text holds a zero byte that would otherwise end it.
std::vector<ReportCase> ReportCases() {
  return {
      {"ten 0xD0 and five 0xD5", kTenAndFive, kTenAndFiveReport},
      {"three 0xC8, a letter of two charsets", "\xC8\xC8\xC8",
       kReportHeader + RankLine(50, false, true, kLatin7, {0xC8}) +
           RankLine(50, false, true, kLatin4, {0xC8}) + kExclusiveLegend},
      {"scores 2 and 1 truncate to 66% and 33%", "x\xB5y\xB5z\x85\n",
       kReportHeader + RankLine(66, true, false, k775, {0xB5}) +
           RankLine(33, true, false, k770, {0x85}) + kUniqueLegend},
      {"a code of three charsets adds to three scores", "\xDE and \xF7",
       kReportHeader + RankLine(50, true, true, kKbl, {0xDE, 0xF7}) +
           RankLine(25, false, false, kLatin7, {0xDE}) +
           RankLine(25, false, false, kLatin4, {0xDE}) + kUniqueLegend + kExclusiveLegend},
      {"only 770 letters, a few", Encode("Šiandien žąsys skrenda į pietus.\r\n", k770),
       kReportHeader + RankLine(100, true, true, k770, {0x9F, 0x91, 0x85, 0x8D}) + kUniqueLegend +
           kExclusiveLegend},
      {"only 770 letters, all 18", Encode(kPoem, k770),
       kReportHeader +
           RankLine(100, true, true, k770,
                    std::set<unsigned>(kLetterCodes[k770].begin(), kLetterCodes[k770].end())) +
           kUniqueLegend + kExclusiveLegend},
      {"ASCII only, the bare letters included", "Labas, ACEEISUUZ aceeisuuz!\r\n", kNoLetters},
      {"empty", "", kNoLetters},
      {"high bytes that are no letters",
       std::string("\x81\x83\x84\x86\x88\xA0\xFF\x7F\x00\x01", 10), kNoLetters},
  };
}

using DetectionTest = ScratchFolderTest;

TEST_F(DetectionTest, ReportsRankCharsetsByLetterBytes) {
  for (const ReportCase& c : ReportCases()) {
    SCOPED_TRACE(c.what);
    WriteFile("input.txt", c.content);
    EXPECT_TRUE(Printed(Run({"input.txt"}), 0, "input.txt\r\n" + c.report));
  }
}

TEST_F(DetectionTest, QuickModeCountsExactlyTheFirstKilobyteOfAFile) {
  WriteFile("boundary.txt", KilobyteBoundaryText());
  EXPECT_TRUE(Printed(Run({"boundary.txt"}), 0, "boundary.txt\r\n" + kBoundaryWholeReport));
  EXPECT_TRUE(Printed(Run({"-q", "boundary.txt"}), 0, "boundary.txt\r\n" + kBoundaryQuickReport));
}

TEST_F(DetectionTest, QuickModeSeesNoLettersThatStartAtTheSecondKilobyte) {
  std::string text = AsciiFiller(3000);
  // Twenty letters, at 1024, 1124 and so on to 2924; the first lies just past what quick mode
  // counts.
  for (std::size_t at = 1024; at < text.size(); at += 100) {
    text[at] = '\xD0';
  }
  WriteFile("late.txt", text);
  EXPECT_TRUE(Printed(Run({"-q", "late.txt"}), 0, "late.txt\r\n" + kNoLettersQuick));
  EXPECT_TRUE(Printed(Run({"late.txt"}), 0,
                      "late.txt\r\n" + kReportHeader + RankLine(50, false, true, k775, {0xD0}) +
                          RankLine(50, false, true, kLatin7, {0xD0}) + kExclusiveLegend));
}

TEST_F(DetectionTest, QuickModeCountsAllOfAShortFile) {
  // The text is 21 bytes long, so quick mode must give the same report as a full run.
  WriteFile("short.txt", kTenAndFive);
  EXPECT_TRUE(Printed(Run({"-q", "short.txt"}), 0, "short.txt\r\n" + kTenAndFiveReport));
}

TEST_F(DetectionTest, StandardInputIsNamedByADash) {
  EXPECT_TRUE(Printed(Run({"-"}, WithStdin(kTenAndFive)), 0, "-\r\n" + kTenAndFiveReport));
  EXPECT_TRUE(Printed(Run({"-"}), 0, "-\r\n" + kNoLetters));  // /dev/null
}

TEST_F(DetectionTest, StandardInputIsCountedAcrossShortReads) {
  RunOptions options;
  // Without -q a short read is not the end of input: all five pieces must be counted to reach 60%
  // and 40%.
  options.stdin_chunks = {{"Ab", std::string(10, '\xD0'), " c", std::string(5, '\xD5'), "\r\n"}};
  EXPECT_TRUE(Printed(Run({"-"}, options), 0, "-\r\n" + kTenAndFiveReport));
}

TEST_F(DetectionTest, QuickModeOnStandardInputCountsItsFirstKilobyte) {
  EXPECT_TRUE(Printed(Run({"-q", "-"}, WithStdin(KilobyteBoundaryText())), 0,
                      "-\r\n" + kBoundaryQuickReport));
}

TEST_F(DetectionTest, QuickModeOnStandardInputCountsOnlyWhatTheFirstReadReturns) {
  RunOptions options;
  // Both pieces together are only 320 bytes, well within a kilobyte, yet the letters in the second
  // must not count.
  options.stdin_chunks = {{AsciiFiller(300), std::string(20, '\xB5')}};
  EXPECT_TRUE(Printed(Run({"-q", "-"}, options), 0, "-\r\n" + kNoLettersQuick));
}

TEST_F(DetectionTest, EachInputGetsItsOwnNameLineAndReport) {
  WriteFile("letters.txt", kTenAndFive);
  WriteFile("plain.txt", AsciiFiller(2000));
  const std::string letters = "letters.txt\r\n" + kTenAndFiveReport;
  // plain.txt stands between the two because counts left over from letters.txt would give it a
  // report. The repeated letters.txt could not show that: doubled scores of 30 and 20 are still
  // 60% and 40%.
  EXPECT_TRUE(Printed(Run({"letters.txt", "plain.txt", "letters.txt"}), 0,
                      letters + "plain.txt\r\n" + kNoLetters + letters));
  EXPECT_TRUE(Printed(Run({"-q", "plain.txt", "letters.txt"}), 0,
                      "plain.txt\r\n" + kNoLettersQuick + letters));
}

TEST_F(DetectionTest, StandardInputTwiceReadsItOnceAndThenEndOfInput) {
  EXPECT_TRUE(Printed(Run({"-", "-"}, WithStdin(kTenAndFive)), 0,
                      "-\r\n" + kTenAndFiveReport + "-\r\n" + kNoLetters));
}

// A file large enough to be counted by several threads gets the report its text gets, by name
// and as standard input, which is then left at its end: the second "-" finds nothing.
TEST_F(DetectionTest, ALargeFileCountedByThreadsGetsTheSameReport) {
  std::string text;
  // Whole copies keep the ratio at exactly 60 to 40, so truncation exposes even one miscounted
  // byte: a lost 0xD5 gives 59%, a lost 0xD0 gives 39%.
  while (text.size() < std::size_t{12} << 20U) {
    text += kTenAndFive;
  }
  WriteFile("large.txt", text);
  EXPECT_TRUE(Printed(Run({"large.txt"}), 0, "large.txt\r\n" + kTenAndFiveReport));
  const int fd = ::open(PathOf("large.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  RunOptions options;
  options.stdin_fd = fd;
  EXPECT_TRUE(
      Printed(Run({"-", "-"}, options), 0, "-\r\n" + kTenAndFiveReport + "-\r\n" + kNoLetters));
  ::close(fd);
}

TEST_F(DetectionTest, NameLinesShowNamesExactlyAsTyped) {
  std::vector<std::string> names = {
      "texts/readme.txt",
      "./texts/../texts/readme.txt",
      "with blanks.txt",
      "žąsys.txt",  // UTF-8, as Windows gives a name typed in any code page
      std::string(120, 'n') + ".very-long-extension",  // longer than any DOS name
  };
  // Windows names are UTF-16: bytes that are no UTF-8 do not survive the way there.
  if (!kWindowsBinary) {
    names.push_back(std::string("\xD0\xE0") + "ra\xB5.txt");  // raw 8-bit bytes in the name
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    WriteFile(name, kTenAndFive);
    EXPECT_TRUE(Printed(Run({name}), 0, Lines({name}) + kTenAndFiveReport));
  }
}

TEST_F(DetectionTest, AnInputThatCannotBeOpenedStopsTheRunAfterEarlierReports) {
  WriteFile("letters.txt", kTenAndFive);
  WriteFile("plain.txt", "plain\r\n");
  MakeFolder("folder");
  // The failing input still gets its name line before the error, while inputs after it get
  // nothing.
  const std::string earlier = "letters.txt\r\n" + kTenAndFiveReport;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // A folder or an empty name counts as not found. Only a leading -q is the option; a later one is
  // taken as a file name.
  const std::vector<Case> cases = {
      {{"letters.txt", "nofile.txt", "plain.txt"},
       earlier + Lines({"nofile.txt", "vrk: File not found: nofile.txt"})},
      {{"letters.txt", "folder", "plain.txt"},
       earlier + Lines({"folder", "vrk: File not found: folder"})},
      {{"-q", "folder/"}, Lines({"folder/", "vrk: File not found: folder/"})},
      {{"."}, Lines({".", "vrk: File not found: ."})},
      {{"-q", ""}, Lines({"", "vrk: File not found: "})},
      {{"letters.txt", "", "plain.txt"}, earlier + Lines({"", "vrk: File not found: "})},
      {{"-q", "-q"}, Lines({"-q", "vrk: File not found: -q"})},
      {{"-q", "letters.txt", "-q"}, earlier + Lines({"-q", "vrk: File not found: -q"})},
      {{"nofile.txt", "letters.txt"}, Lines({"nofile.txt", "vrk: File not found: nofile.txt"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_TRUE(Printed(Run(c.args), 1, c.out));
  }
  // Failed runs must neither create nor remove anything.
  EXPECT_EQ(Listing(), (std::set<std::string>{"folder", "letters.txt", "plain.txt"}));
}

}  // namespace
}  // namespace korvane_test
