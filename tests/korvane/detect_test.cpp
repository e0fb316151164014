// korvane detect: the verdict classes, the TAB and JSON lines, the quick window, walking, and
// the exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "sample_folder.h"

namespace korvane_test {
namespace {

class KorvaneDetect : public SampleFolderTest {
 protected:
  // The verdict column of the one line detect prints for the file.
  std::string VerdictOf(const std::string& name) {
    const auto result = Run({"detect", name});
    // 1 for a verdict that decides nothing.
    EXPECT_TRUE(result.status == 0 || result.status == 1) << result;
    // A line has the path, the verdict and an explanation, separated by tabs. Reading up to two
    // tabs leaves the explanation behind, and the path is checked so that a shifted column cannot
    // pass as a verdict.
    std::istringstream line(result.out);
    std::string path, verdict;
    std::getline(line, path, '\t');
    std::getline(line, verdict, '\t');
    EXPECT_EQ(path, name);
    return verdict;
  }
};

TEST_F(KorvaneDetect, EveryCodePageSampleGetsAMemberThatReadsItRight) {
  for (const auto& page : kPages) {
    const std::string text = SampleText(page);
    WriteFile("sample.txt", *Iconv(text, "UTF-8", page.iconv));
    const std::string verdict = VerdictOf("sample.txt");
    // Another member that gives the very same characters for these bytes is as good.
    std::string iconvName;
    // Translates the verdict into the name iconv knows. A verdict such as too-short or utf-8 that
    // names no page leaves the string empty, and the assertion stops the test before Iconv is
    // called with it.
    for (const auto& other : kPages) {
      if (other.name == verdict) {
        iconvName = other.iconv;
      }
    }
    ASSERT_FALSE(iconvName.empty()) << page.name << " detected as " << verdict;
    // What counts is the text read back, not the page's name, so the verdict may differ from the
    // page that made the sample. The result is compared without dereferencing it, so a failed
    // conversion shows as a mismatch.
    EXPECT_EQ(Iconv(ReadFile("sample.txt"), iconvName, "UTF-8"), text)
        << page.name << " detected as " << verdict;
  }
}

TEST_F(KorvaneDetect, TheOtherVerdictClasses) {
  struct Case {
    const char* bytes;
    std::size_t size;
    const char* verdict;
  };
  const std::string utf8 = SampleText(kPages[0]);
  WriteFile("ascii.txt", "Labas rytas, Vilniau.\n");
  WriteFile("utf8.txt", utf8);
  // The explicit length 10 keeps the NUL bytes, which would otherwise end the literal after four
  // characters.
  WriteFile("binary.dat", std::string("PK\x03\x04\0\0\x14\0\x08\0", 10) + "abc");
  WriteFile("no-letters.txt", "Kaina 5\xA0Lt, 7\xA0Lt.\n");
  const auto result = Run({"detect", "ascii.txt", "utf8.txt", "binary.dat", "no-letters.txt"});
  // No letters decides no charset: status 1.
  EXPECT_TRUE(
      Printed(result, 1,
              "ascii.txt\tascii\tno byte above 0x7F\n"
              "utf8.txt\tutf-8\tvalid UTF-8 with multi-byte characters\n"
              "binary.dat\tbinary\tNUL bytes or other signs of non-text\n"
              "no-letters.txt\tno-letters\tbytes above 0x7F but no Lithuanian letter code\n"));
  // One letter, read alike by the pages that read it as a letter at all: too little to tell.
  WriteFile("short.txt", "Labas \xE8ia.\n");
  EXPECT_EQ(VerdictOf("short.txt"), "too-short");
}

TEST_F(KorvaneDetect, JsonHasTheVerdictConfidenceAndCandidates) {
  WriteFile("a.txt", bytes_);
  WriteFile("b.txt", "plain\n");
  const auto result = Run({"detect", "--json", "a.txt", "b.txt"});
  ASSERT_EQ(result.status, 0) << result;
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);
  const auto a = nlohmann::json::parse(line);
  EXPECT_EQ(a["type"], "file");
  EXPECT_EQ(a["path"], nlohmann::json({{"text", "a.txt"}}));
  EXPECT_EQ(a["verdict"], a["charset"]);
  EXPECT_TRUE(a["charset"].is_string());
  EXPECT_GE(a["confidence"].get<int>(), 50);
  EXPECT_LE(a["confidence"].get<int>(), 100);
  ASSERT_TRUE(a["candidates"].is_array());
  ASSERT_FALSE(a["candidates"].empty());
  EXPECT_EQ(a["candidates"][0]["charset"], "772/774/775");
  EXPECT_TRUE(a["candidates"][0]["percent"].is_number());
  EXPECT_TRUE(a["candidates"][0]["unique"].is_boolean());
  EXPECT_TRUE(a["candidates"][0]["exclusive"].is_boolean());
  std::getline(lines, line);
  const auto b = nlohmann::json::parse(line);
  EXPECT_EQ(b["verdict"], "ascii");
  EXPECT_TRUE(b["charset"].is_null());
  EXPECT_EQ(b["candidates"].size(), 0u);
  std::getline(lines, line);
  EXPECT_EQ(nlohmann::json::parse(line),
            nlohmann::json::parse(
                R"({"type":"summary","records":2,"done":2,"left":0,"errors":0,"status":0})"));
  EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(KorvaneDetect, QuickLooksAtTheFirstKibOnly) {
  WriteFile("late.txt", std::string(1024, 'a') + bytes_);
  const auto quick = Run({"detect", "--quick", "late.txt"});
  EXPECT_TRUE(Printed(quick, 0, "late.txt\tascii\tno byte above 0x7F\n"));
  EXPECT_NE(VerdictOf("late.txt"), "ascii");
}

// The window's last byte is looked at: a high byte there is no ASCII file, one just past it is.
TEST_F(KorvaneDetect, QuickWindowEndsAfterItsLastByte) {
  WriteFile("last.txt", std::string(1023, 'a') + "\xD0" + std::string(100, 'a'));
  WriteFile("past.txt", std::string(1024, 'a') + "\xD0" + std::string(100, 'a'));
  const auto last = Run({"detect", "--quick", "last.txt"});
  EXPECT_EQ(last.status, 1) << last;
  EXPECT_EQ(last.out.rfind("last.txt\tno-letters\t", 0), std::string::npos) << last;
  EXPECT_EQ(last.out.find("\tascii\t"), std::string::npos) << last;
  EXPECT_TRUE(
      Printed(Run({"detect", "--quick", "past.txt"}), 0, "past.txt\tascii\tno byte above 0x7F\n"));
}

// A valid UTF-8 file whose 1,024th byte falls inside "ą": the window's cut is not held against
// UTF-8, and a file of exactly that length, cut there, is UTF-8 with the cut named.
TEST_F(KorvaneDetect, QuickWindowCutInsideACharacterIsStillUtf8) {
  const std::string sample = SampleText(kPages[0]);  // Lithuanian in UTF-8
  ASSERT_GT(sample.size(), 200U);
  std::size_t head = 200;  // whole characters of it
  while ((static_cast<unsigned char>(sample[head]) & 0xC0U) == 0x80U) {
    --head;
  }
  const std::string text =
      sample.substr(0, head) + std::string(1023 - head, ' ') + "\xC4\x85" + sample;
  WriteFile("cut.txt", text);
  EXPECT_EQ(VerdictOf("cut.txt"), "utf-8");
  const auto quick = Run({"detect", "--quick", "cut.txt"});
  EXPECT_EQ(quick.status, 0) << quick;
  EXPECT_EQ(quick.out.substr(0, quick.out.find('\t', 8)), "cut.txt\tutf-8");
  WriteFile("ends.txt", text.substr(0, 1024));
  EXPECT_TRUE(Printed(Run({"detect", "--quick", "ends.txt"}), 0,
                      "ends.txt\tutf-8\tvalid UTF-8 with multi-byte characters, cut inside its "
                      "last character\n"));
}

// A copy cut short inside its last character, at every cut of a two-, three- and four-byte one,
// is UTF-8 with the cut named (plain, quick and in JSON); the quick window cut there is UTF-8
// and names no cut, for the file goes on. A lone cut character after ASCII proves no UTF-8.
TEST_F(KorvaneDetect, AFileCutInsideItsLastCharacterIsUtf8WithTheCutNamed) {
  const std::string words =
      "\xC5\xBE\xC4\x85sys skrenda \xC4\xAF pietus. ";  // "žąsys skrenda į pietus. "
  std::string window;
  while (window.size() + words.size() <= 1000) {
    window += words;
  }
  window += std::string(1000 - window.size(), ' ');
  const std::string named =
      "\tutf-8\tvalid UTF-8 with multi-byte characters, cut inside its last character\n";
  for (const std::string_view character :
       {std::string_view("\xC5\xBE"), std::string_view("\xE2\x80\x9E"),
        std::string_view("\xF0\x9F\x98\x80")}) {
    for (std::size_t cut = 1; cut < character.size(); ++cut) {
      const std::string at = std::to_string(character.size()) + " cut at " + std::to_string(cut);
      WriteFile("short.txt", words + std::string(character.substr(0, cut)));
      EXPECT_TRUE(Printed(Run({"detect", "short.txt"}), 0, "short.txt" + named)) << at;
      EXPECT_TRUE(Printed(Run({"detect", "--quick", "short.txt"}), 0, "short.txt" + named)) << at;
      const auto json = Run({"detect", "--json", "short.txt"});
      EXPECT_NE(json.out.find("\"utf8_cut\":true"), std::string::npos) << at << json;
      const std::string padded =
          std::string(1024 - cut - window.size(), 'a') + window + std::string(character);
      WriteFile("long.txt", padded + words);
      EXPECT_TRUE(Printed(Run({"detect", "--quick", "long.txt"}), 0,
                          "long.txt\tutf-8\tvalid UTF-8 with multi-byte characters\n"))
          << at;
      WriteFile("lone.txt", "zasys " + std::string(character.substr(0, cut)));
      const auto lone = Run({"detect", "lone.txt"});
      EXPECT_EQ(lone.out.find("\tutf-8\t"), std::string::npos) << at << lone;
      EXPECT_EQ(lone.out.find("\tascii\t"), std::string::npos) << at << lone;
    }
  }
  WriteFile("whole.txt", words);
  EXPECT_NE(Run({"detect", "--json", "whole.txt"}).out.find("\"utf8_cut\":false"),
            std::string::npos);
}

// A short note in CP774, "perdengimų „būdų“ nebuvo": CP771 reads its ų as a box-drawing sign
// inside the word ("perdengim╓"), so it is not named as a reading; the words decide for the
// members that make them (CP772 reads these bytes as CP774 does), and the note converts to its
// text.
TEST_F(KorvaneDetect, AnUnclearVerdictNamesNoReadingWithASignInsideAWord) {
  const std::string note =
      "perdengim\xD6 \xF4"
      "b\xD7"
      "d\xD6\xF5 nebuvo\r\n";
  WriteFile("note.txt", note);
  const auto detect = Run({"detect", "note.txt"});
  EXPECT_EQ(detect.out.rfind("note.txt\tcp772\t", 0), 0U) << detect;
  EXPECT_EQ(detect.out.find("cp771"), std::string::npos) << detect;
  const auto convert = Run({"convert", "--to", "utf-8", "note.txt"});
  EXPECT_EQ(convert.out.find("cp771"), std::string::npos) << convert;
  EXPECT_EQ(ReadFile("note.txt"),
            "perdengim\xC5\xB3 \xE2\x80\x9E"
            "b\xC5\xAB"
            "d\xC5\xB3\xE2\x80\x9C nebuvo\r\n");
}

TEST_F(KorvaneDetect, WalksTreesInNameOrderWithoutFollowingLinkedFolders) {
  ONLY_ON_POSIX_HOST("symbolic links");
  WriteFile("tree/b.txt", "b\n");
  WriteFile("tree/a/z.txt", "z\n");
  WriteFile("tree/c.bin", std::string("\0\0\0", 3));
  WriteFile("elsewhere/hidden.txt", "h\n");
  // A relative link target is resolved from the folder holding the link, hence the "../" to get
  // out of tree. If the walk followed it, hidden.txt would appear in the output.
  std::filesystem::create_directory_symlink("../elsewhere", PathOf("tree/link"));
  std::filesystem::create_symlink("b.txt", PathOf("tree/b-link.txt"));
  // The link to a file is read like a file, unlike the one to a folder. b-link.txt comes before
  // b.txt because '-' sorts before '.'.
  EXPECT_TRUE(Printed(Run({"detect", "-r", "tree"}), 0,
                      "tree/a/z.txt\tascii\tno byte above 0x7F\n"
                      "tree/b-link.txt\tascii\tno byte above 0x7F\n"
                      "tree/b.txt\tascii\tno byte above 0x7F\n"
                      "tree/c.bin\tbinary\tNUL bytes or other signs of non-text\n"));
}

TEST_F(KorvaneDetect, AnUnreadableInputMakesStatus2AndTheRestIsStillDone) {
  ONLY_ON_POSIX_HOST("the system's words for the error");
  WriteFile("a.txt", "a\n");
  MakeFolder("folder");
  // The good file is named last, so its line shows that the two errors before it did not stop the
  // run.
  const auto result = Run({"detect", "missing.txt", "folder", "a.txt"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "a.txt\tascii\tno byte above 0x7F\n");
  EXPECT_EQ(result.err,
            "korvane: missing.txt: No such file or directory\n"
            "korvane: folder: is a directory (-r walks it)\n");
}

TEST_F(KorvaneDetect, StandardInputIsNamedDash) {
  const auto result = Run({"detect", "-"}, WithStdin("abc\n"));
  EXPECT_TRUE(Printed(result, 0, "-\tascii\tno byte above 0x7F\n"));
}

constexpr std::string_view kEnglishLetter =
    "Dear Ruth, thank you for the parcel you sent in May. The books arrived in good order and "
    "the children have started reading them already; the atlas is a favourite. We will write "
    "again when the term is over and tell you how the garden has grown this year.\r\n\r\nWith "
    "best wishes,\r\n";

// A long English letter with one Lithuanian name under it: the one reading that makes the name a
// word decides, and the letter converts; with letters that no reading makes words of, a long
// file has too few letters (not too short), is left as it is, and the run ends with status 1.
TEST_F(KorvaneDetect, ANameUnderALongLetterDecidesAndTooFewLettersIsNotTooShort) {
  const std::string signature =
      "Vytautas \xD0"
      "aulys\r\n";  // Šaulys in Windows-1257
  WriteFile("signed.txt", std::string(kEnglishLetter) + signature);
  const auto detect = Run({"detect", "signed.txt"});
  EXPECT_EQ(detect.status, 0) << detect;
  EXPECT_EQ(detect.out.rfind("signed.txt\tiso-8859-13\t", 0), 0U) << detect;
  const auto convert = Run({"convert", "--to", "utf-8", "signed.txt"});
  EXPECT_EQ(convert.status, 0) << convert;
  EXPECT_EQ(ReadFile("signed.txt"), std::string(kEnglishLetter) +
                                        "Vytautas \xC5\xA0"
                                        "aulys\r\n");

  // Signed under a letter longer than the start the verdict reads: the name is read at the end.
  std::string longLetter;
  while (longLetter.size() < 6000) {
    longLetter += kEnglishLetter;
  }
  WriteFile("long.txt", longLetter + signature);
  const auto longDetect = Run({"detect", "long.txt"});
  EXPECT_EQ(longDetect.out.rfind("long.txt\tiso-8859-13\t", 0), 0U) << longDetect;

  const std::string few = std::string(kEnglishLetter) + "Xq\xF0z \xDEwq\r\n";
  WriteFile("few.txt", few);
  const auto undecided = Run({"detect", "few.txt"});
  EXPECT_EQ(undecided.status, 1) << undecided;
  EXPECT_EQ(undecided.out,
            "few.txt\ttoo-few-letters\ttoo few letters to tell: fewer than 3 letters above 0x7F "
            "in a long text\n")
      << undecided;
  const auto json = Run({"detect", "--json", "few.txt"});
  EXPECT_NE(json.out.find("\"verdict\":\"too-few-letters\""), std::string::npos) << json;
  const auto left = Run({"convert", "--to", "utf-8", "few.txt"});
  EXPECT_EQ(left.status, 1) << left;
  EXPECT_EQ(ReadFile("few.txt"), few);
  // A short note with the same letters is too short.
  WriteFile("short.txt", "Xq\xF0z \xDEwq\r\n");
  EXPECT_EQ(VerdictOf("short.txt"), "too-short");
}

}  // namespace
}  // namespace korvane_test
