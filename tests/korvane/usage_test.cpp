// The command line: help, version, the charset table, and usage errors (status 2, a short usage
// on standard error, nothing on standard output).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "scratch_folder.h"

namespace {

using korvane_test::ScratchFolderTest;

// Adds nothing to the scratch folder fixture but the name of the suite; Run, WriteFile, ReadFile
// and Listing come from there.
class KorvaneUsage : public ScratchFolderTest {};

// Alone it is answered before the parser is built; with more words, by the parser, alike.
TEST_F(KorvaneUsage, VersionIsTheProjectVersion) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--version", "detect"}, {"--version", "--version"}}) {
    // The version macro must be a string literal, as it is joined to the newline by standing next
    // to it.
    EXPECT_TRUE(korvane_test::Printed(Run(args), 0, KORVANE_VERSION_TEXT "\n")) << args.size();
  }
}

TEST_F(KorvaneUsage, HelpGoesToStandardOutput) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"help"}, {"help", "convert"}, {"convert", "--help"}}) {
    const auto result = Run(args);
    EXPECT_EQ(result.status, 0) << args.back();
    EXPECT_TRUE(result.err.empty()) << args.back();
    EXPECT_NE(result.out.find("Usage"), std::string::npos) << result.out;
  }
  const auto convert = Run({"help", "convert"});
  for (const char* option : {"--to", "--from", "-r", "-n", "-b", "--substitute"}) {
    EXPECT_NE(convert.out.find(option), std::string::npos) << option;
  }
}

TEST_F(KorvaneUsage, EachCommandsHelpShowsAnExample) {
  // The general help is fetched once, and each command's own example is then looked up in it.
  const auto all = Run({"--help"});
  for (const char* command : {"detect", "convert", "charsets"}) {
    const auto own = Run({"help", command});
    const std::size_t at = own.out.find("Example:\n  korvane " + std::string(command));
    // Must stop the test here: npos + 11 would wrap round to 10, and the lines below would cut out
    // some unrelated text.
    ASSERT_NE(at, std::string::npos) << own.out;
    // "Example:", the newline and two spaces are 11 characters, so the cut starts at "korvane" and
    // runs up to the end of that line.
    const std::string line = own.out.substr(at + 11, own.out.find('\n', at + 11) - at - 11);
    EXPECT_NE(all.out.find(line), std::string::npos) << line;
  }
}

TEST_F(KorvaneUsage, ShortFormsNullEndsAndQuiet) {
  using std::string_literals::operator""s;
  WriteFile("a.txt", "abc\n");
  WriteFile("b.txt", "def\n");
  EXPECT_TRUE(korvane_test::Printed(Run({"convert", "-t", "cp775", "-f", "utf-8", "a.txt"}), 0,
                                    "a.txt: ascii, nothing to change\n"));
  // The s suffix keeps the length of the literal; read as a plain C string, the expected text
  // would end at the first NUL, after one record.
  EXPECT_TRUE(korvane_test::Printed(Run({"detect", "-0", "a.txt", "b.txt"}), 0,
                                    "a.txt\tascii\tno byte above 0x7F\0"
                                    "b.txt\tascii\tno byte above 0x7F\0"s));
  EXPECT_TRUE(korvane_test::Printed(Run({"detect", "--null", "--quiet", "a.txt"}), 0, ""));
  // Quiet keeps the errors, and the status.
  const auto quiet = Run({"detect", "-q", "a.txt", "missing.txt"});
  // The missing file alone sets the status; the line for a.txt, which was read well, is dropped by
  // -q.
  EXPECT_EQ(quiet.status, 2);
  EXPECT_EQ(quiet.out, "");
  EXPECT_NE(quiet.err.find("korvane: missing.txt: "), std::string::npos) << quiet;
  EXPECT_TRUE(korvane_test::Printed(Run({"convert", "-q", "-t", "utf-8", "a.txt"}), 0, ""));
  EXPECT_TRUE(korvane_test::Printed(Run({"convert", "-0", "-t", "utf-8", "a.txt"}), 0,
                                    "a.txt: ascii, nothing to change\0"s));
  // The filter's output is the text: no records there.
  EXPECT_EQ(Run({"convert", "--json", "-t", "utf-8", "-"}).status, 2);
  // NUL ends are for plain lines; JSON Lines keep their newlines.
  EXPECT_EQ(Run({"detect", "--json", "-0", "a.txt"}).status, 2);
}

TEST_F(KorvaneUsage, CharsetsAsJsonHoldTheSameNamesAsTheTable) {
  const auto table = Run({"charsets"});
  const auto json = Run({"charsets", "--json"});
  ASSERT_EQ(json.status, 0) << json;
  // The two outputs are read in step, one JSON object for each table line, so the order of the
  // charsets is compared along with their names.
  std::istringstream tableLines(table.out);
  std::istringstream jsonLines(json.out);
  std::string line;
  std::string object;
  while (std::getline(tableLines, line)) {
    // Fails as soon as the JSON has fewer lines than the table, before an old object could be
    // parsed again.
    ASSERT_TRUE(std::getline(jsonLines, object));
    const auto charset = nlohmann::json::parse(object);
    EXPECT_EQ(charset["type"], "charset");
    std::vector<std::string> cells;
    for (const char* key : {"name", "iconv", "python", "entry"}) {
      // The table writes "-" where JSON has null, so cp866 with its null entry comes to the cells
      // cp866, CP866, cp866 and "-".
      cells.push_back(charset[key].is_null() ? "-" : charset[key].get<std::string>());
    }
    const std::string joined = cells[0] + '\t' + cells[1] + '\t' + cells[2] + '\t' + cells[3];
    EXPECT_EQ(joined, line);
  }
  // The table has run out by now, so one more object would be a charset the table lacks.
  EXPECT_FALSE(std::getline(jsonLines, object));
}

TEST_F(KorvaneUsage, CharsetsListsEveryCodePageWithItsOtherNames) {
  const auto result = Run({"charsets"});
  ASSERT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("utf-8\tUTF-8"), std::string::npos);
  EXPECT_NE(result.out.find("cp775\tCP775\tcp775\t772/774/775\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("windows-1257\tWINDOWS-1257\tcp1257\t"), std::string::npos);
  EXPECT_NE(result.out.find("cp866\tCP866\tcp866\t-\n"), std::string::npos);
  // utf-8 and the 20 pages of 1.0 at least, later pages after them; four cells a line.
  EXPECT_GE(std::count(result.out.begin(), result.out.end(), '\n'), 21);
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    // Three TABs make four cells, which holds only if no cell contains a TAB itself.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
  }
}

TEST_F(KorvaneUsage, UsageErrorsEndWithStatus2AndTouchNothing) {
  WriteFile("a.txt", "abc\n");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"detect"},
      {"convert", "a.txt"},
      {"convert", "--to", "koi8-u", "a.txt"},
      {"convert", "--to", "utf-8", "--from", "nonsense", "a.txt"},
      {"convert", "--to", "utf-8", "--bogus", "a.txt"},
      {"convert", "--to", "utf-8", "-", "a.txt"},
      {"help", "nothing"},
  };
  for (const auto& args : cases) {
    const auto result = Run(args);
    // Joined from all the words as a label for failures; the first case has no words, so
    // args.back() could not be used as in the help test.
    std::string shown;
    for (const auto& a : args) {
      shown += a + " ";
    }
    EXPECT_TRUE(result.exited) << shown;
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the message begins with the program's name.
    EXPECT_EQ(result.err.rfind("korvane: ", 0), 0u) << shown << result.err;
    EXPECT_NE(result.err.find("Usage: korvane"), std::string::npos) << shown;
  }
  EXPECT_EQ(ReadFile("a.txt"), "abc\n");
  // The whole folder is compared, so a temporary file or a backup left behind would fail here even
  // with a.txt unchanged.
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt"}));
}

// An empty backup suffix, in any spelling, is a usage error, never a run without backups: the
// files are ones the run would convert, and stay as they are, with no name added beside them.
TEST_F(KorvaneUsage, AnEmptyBackupSuffixIsRefused) {
  // "Žąsys ūžia, o vėjas čiulba." in CP775.
  const std::string cp775 = "\xcf\xd0sys \xd7\xd8ia, o v\xd3jas \xd1iulba.\n";
  WriteFile("a.txt", cp775);
  WriteFile("b.txt", cp775);
  // Shows first that a.txt would be converted. Without this, the unchanged files below would prove
  // nothing, as they would also stay the same if there were nothing to do. The dry run itself
  // writes nothing.
  ASSERT_EQ(Run({"convert", "-n", "-t", "utf-8", "a.txt"}).out,
            "a.txt: cp775 -> utf-8 (dry run)\n");
  // The last case puts another option after the empty value, where a lost value would make -b take
  // "-r" for its suffix.
  const std::vector<std::vector<std::string>> cases = {
      {"-b", ""},
      {"--backup", ""},
      {"--backup="},
      {"-b", "", "-r"},
  };
  for (const auto& options : cases) {
    std::vector<std::string> args = {"convert", "-t", "utf-8"};
    args.insert(args.end(), options.begin(), options.end());
    // Two files are named on purpose: if the empty value were dropped, -b would take "a.txt" as
    // the suffix and b.txt would still be converted, which the checks on b.txt and on the listing
    // would show.
    args.insert(args.end(), {"a.txt", "b.txt"});
    const auto result = Run(args);
    EXPECT_EQ(result.status, 2) << options[0] << " " << result;
    EXPECT_EQ(result.out, "") << options[0];
    EXPECT_EQ(result.err.rfind("korvane: the backup suffix is empty\n", 0), 0u) << result.err;
    EXPECT_EQ(ReadFile("a.txt"), cp775);
    EXPECT_EQ(ReadFile("b.txt"), cp775);
    EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt", "b.txt"}));
  }
  // Another option given no value after "=" is refused alike, not handed the next argument.
  const auto to = Run({"convert", "--to=", "utf-8", "a.txt"});
  // If --to= took the next word, "utf-8" would be the target and the run would go ahead.
  EXPECT_EQ(to.status, 2) << to;
  EXPECT_EQ(to.err.rfind("korvane: --to= gives no value\n", 0), 0u) << to.err;
}

TEST_F(KorvaneUsage, CharsetNamesAreCaseBlindInEveryUsualSpelling) {
  // Pure ASCII reads the same in each of these charsets, so a known name gives the same "nothing
  // to change" line whatever the target. A name that is not known would be a usage error with
  // status 2, like koi8-u above.
  WriteFile("a.txt", "abc\n");
  for (const char* name :
       {"utf-8", "UTF8", "cp775", "CP775", "IBM775", "iso-8859-13", "ISO-8859-13", "iso8859_13",
        "WINDOWS-1257", "cp1257", "kbl", "775", "lat7", "CP771", "cp770", "iso-8859-4"}) {
    EXPECT_TRUE(korvane_test::Printed(Run({"convert", "--to", name, "a.txt"}), 0,
                                      "a.txt: ascii, nothing to change\n"))
        << name;
  }
}

}  // namespace
