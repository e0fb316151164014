// Any number of threads prints the same bytes: records come in walk order (names sorted within
// a folder, then the command line's order), whatever order the threads finish in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sample_text.h"
#include "scratch_folder.h"

namespace {

using korvane_test::Iconv;
using korvane_test::kPages;
using korvane_test::SampleText;

class KorvaneParallel : public korvane_test::ScratchFolderTest {
 protected:
  // A tree of some hundreds of files of every kind, large and small, so that threads finish out
  // of order; names that are not UTF-8 and a FIFO where the host has them.
  void WriteMixedTree(const std::string& root) const {
    const std::string prose = SampleText(kPages[5]);
    for (int i = 0; i < 240; ++i) {
      const std::string folder = root + "/d" + std::to_string(i % 7) + "/";
      const std::string name = folder + "f" + std::to_string(i);
      const auto& page = kPages[static_cast<std::size_t>(i) % kPages.size()];
      switch (i % 6) {
        case 0:
          WriteFile(name + ".txt", *Iconv(SampleText(page), "UTF-8", page.iconv));
          break;
        case 1:
          WriteFile(name + ".txt", SampleText(page));
          break;
        case 2:
          WriteFile(name + ".txt", "Labas \xE8ia.\n");
          break;
        case 3:
          WriteFile(name + ".bin", std::string("\0\x01\x02", 3));
          break;
        case 4: {
          // Some large files, which take a thread longer than their neighbours.
          std::string large;
          while (large.size() < (std::size_t{1} << 18)) {
            large += prose;
          }
          WriteFile(name + ".txt", *Iconv(large, "UTF-8", "CP775"));
          break;
        }
        default:
          WriteFile(name + ".txt", "plain " + std::to_string(i) + "\n");
          break;
      }
    }
    if (!korvane_test::kWindowsBinary) {
      WriteFile(root + "/d1/n\xFF\xFE.txt", "a\n");
      ASSERT_EQ(::mkfifo(PathOf(root + "/d2/fifo").c_str(), 0644), 0);
    }
  }
};

TEST_F(KorvaneParallel, DetectPrintsTheSameBytesWithOneThreadAndWithFifteen) {
  WriteMixedTree("tree");
  WriteFile("single.txt", "single\n");
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, {"--json"}, {"-0"}, {"--quick"}}) {
    std::vector<std::string> args = {"detect", "-r"};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {"single.txt", "tree", "missing.txt", "tree/d3"});
    std::vector<std::string> one = args;
    one.insert(one.begin() + 1, {"-j", "1"});
    std::vector<std::string> many = args;
    many.insert(many.begin() + 1, {"-j", "15"});
    const auto first = Run(one);
    const auto second = Run(many);
    const std::string shown = form.empty() ? "plain" : form.front();
    EXPECT_EQ(first.status, 2) << shown << "\n" << first;
    EXPECT_GT(first.out.size(), 10000u) << shown;
    EXPECT_TRUE(korvane_test::SameBytes(first.out, second.out)) << shown;
    EXPECT_EQ(first.err, second.err) << shown;
    EXPECT_EQ(first.status, second.status) << shown;
  }
}

}  // namespace
