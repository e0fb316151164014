// What korvane convert refuses before it changes anything, and what it knows of the names it made:
// a file with several names is not split unless asked, the dry run meets what the real run will
// (a sticky folder, an immutable or append-only file, a backup name too long), nothing that
// cannot be undone comes before a step that may fail, security attributes are kept or the file
// is left, and a backup is known as one whatever -b says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "sample_text.h"
#include "scratch_folder.h"

namespace {

using korvane_test::Iconv;
using korvane_test::kPages;
using korvane_test::Printed;
using korvane_test::SampleText;
using korvane_test::Walked;

class KorvaneReplaceRules : public korvane_test::ScratchFolderTest {
 protected:
  const std::string text_ = SampleText(kPages[5]);
  const std::string bytes_ = *Iconv(text_, "UTF-8", "CP775");

  // The arguments with -n after the command.
  static std::vector<std::string> Dry(std::vector<std::string> args) {
    args.insert(args.begin() + 1, "-n");
    return args;
  }
};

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
      {"-r meets both names", {"convert", "-r", "--to", "utf-8", "d"}, 1, a + refused + b + refused,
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

}  // namespace
