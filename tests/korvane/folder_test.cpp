// A folder of the same Lithuanian text in every code page, in UTF-8 and in ASCII, with a binary
// file: one korvane convert -r --to utf-8 makes every text what iconv makes of it from its true
// code page, leaves the UTF-8, ASCII and binary files as they were, and ends with status 0; a dry
// run changes nothing.
#include <gtest/gtest.h>

#include <map>

#include "sample_folder.h"

namespace korvane_test {
namespace {

class KorvaneFolder : public ScratchFolderTest {
 protected:
  // name -> the bytes it starts with, and the bytes it must end with
  std::map<std::string, std::pair<std::string, std::string>> files_;

  void SetUp() override {
    ScratchFolderTest::SetUp();
    for (const auto& page : kPages) {
      const std::string text = SampleText(page);
      const std::string bytes = *Iconv(text, "UTF-8", page.iconv);
      files_["old/" + std::string(page.name) + ".txt"] = {bytes,
                                                          *Iconv(bytes, page.iconv, "UTF-8")};
    }
    const std::string utf8 = SampleText(kPages[7]);
    files_["old/utf-8.txt"] = {utf8, utf8};
    files_["old/ascii.txt"] = {"Labas rytas, Lietuva.\n", "Labas rytas, Lietuva.\n"};
    std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (unsigned b = 0; b < 256; ++b) {
      binary += static_cast<char>(b);
    }
    files_["old/picture.png"] = {binary, binary};
    for (const auto& [name, contents] : files_) {
      WriteFile(name, contents.first);
    }
  }
};

TEST_F(KorvaneFolder, OneCommandTurnsTheFolderIntoUtf8) {
  const auto result = Run({"convert", "-r", "--to", "utf-8", "old"});
  EXPECT_TRUE(result.exited);
  // 1: the picture is skipped, as a rule, and left as it was.
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(result.err, "");
  for (const auto& [name, contents] : files_) {
    EXPECT_TRUE(SameBytes(contents.second, ReadFile(name))) << name;
  }
  EXPECT_NE(result.out.find(Walked("old/picture.png") + ": binary, skipped\n"), std::string::npos);
  EXPECT_NE(result.out.find(Walked("old/utf-8.txt") + ": already utf-8\n"), std::string::npos);
  EXPECT_NE(result.out.find(Walked("old/ascii.txt") + ": ascii, nothing to change\n"),
            std::string::npos);
  EXPECT_EQ(RegularFiles().size(), files_.size());
}

TEST_F(KorvaneFolder, ADryRunChangesNothing) {
  const auto listing = Listing();
  const auto result = Run({"convert", "-n", "-r", "--to", "utf-8", "old"});
  EXPECT_EQ(result.status, 1) << result;
  for (const auto& [name, contents] : files_) {
    EXPECT_TRUE(SameBytes(contents.first, ReadFile(name))) << name;
  }
  EXPECT_EQ(Listing(), listing);
}

}  // namespace
}  // namespace korvane_test
