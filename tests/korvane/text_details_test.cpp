// The text details of korvane convert: the byte order mark into a code page, the count of
// characters --substitute replaced, one rule on a NUL byte for file and filter, and names that
// hold line breaks or control characters printed one line per file.
#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "sample_folder.h"

namespace korvane_test {
namespace {

class KorvaneTextDetails : public SampleFolderTest {};

constexpr std::string_view kMark = "\xEF\xBB\xBF";

TEST_F(KorvaneTextDetails, TheByteOrderMarkIsDroppedWhenEncodingIntoACodePage) {
  WriteFile("f.txt", std::string(kMark) + text_);
  EXPECT_TRUE(Printed(Run({"convert", "--to", "cp775", "f.txt"}), 0, "f.txt: utf-8 -> cp775\n"));
  EXPECT_EQ(ReadFile("f.txt"), bytes_);
  const auto filtered =
      Run({"convert", "--to", "cp775", "-"}, WithStdin(std::string(kMark) + text_));
  EXPECT_TRUE(Printed(filtered, 0, bytes_));
}

TEST_F(KorvaneTextDetails, TheLineSaysHowManyCharactersWereSubstituted) {
  std::string boxes;
  for (int i = 0; i < 2500; ++i) {
    boxes += "╔══╗";  // no box drawing in Windows-1257
  }
  WriteFile("many.txt", *Iconv(text_ + boxes + "\n", "UTF-8", "CP775"));
  WriteFile("one.txt", *Iconv(text_ + "╔\n", "UTF-8", "CP775"));
  EXPECT_TRUE(Printed(Run({"convert", "--from", "cp775", "--to", "windows-1257", "--substitute",
                           "many.txt", "one.txt"}),
                      0,
                      "many.txt: cp775 -> windows-1257, 10000 characters substituted\n"
                      "one.txt: cp775 -> windows-1257, 1 character substituted\n"));
  EXPECT_EQ(ReadFile("one.txt"), *Iconv(text_ + "?\n", "UTF-8", "WINDOWS-1257"));
}

// With --from too, bytes that look binary (a NUL) are converted neither from a file nor through
// the filter.
TEST_F(KorvaneTextDetails, FileAndFilterDecideANulByteAlike) {
  const std::string bytes = bytes_ + std::string("\0", 1) + "tail\n";
  WriteFile("f.txt", bytes);
  EXPECT_TRUE(Printed(Run({"convert", "--from", "cp775", "--to", "utf-8", "f.txt"}), 1,
                      "f.txt: binary, skipped\n"));
  EXPECT_EQ(ReadFile("f.txt"), bytes);
  const auto filtered = Run({"convert", "--from", "cp775", "--to", "utf-8", "-"}, WithStdin(bytes));
  EXPECT_TRUE(filtered.exited);
  EXPECT_EQ(filtered.status, 1);
  EXPECT_EQ(filtered.out, "");
  EXPECT_EQ(filtered.err, "korvane: standard input: binary, skipped\n");
}

// A name with a newline would make two lines of one; such names are printed escaped.
TEST_F(KorvaneTextDetails, NamesWithControlCharactersStayOnOneLine) {
  ONLY_ON_POSIX_HOST("names with control characters");
  const std::string bytes = bytes_;
  WriteFile("d/new\nline.txt", bytes);
  WriteFile("d/tab\there.txt", bytes);
  WriteFile("d/back\\slash\x01.txt", bytes);
  EXPECT_TRUE(Printed(Run({"convert", "-r", "--to", "utf-8", "d"}), 0,
                      "d/back\\\\slash\\x01.txt: cp775 -> utf-8\n"
                      "d/new\\nline.txt: cp775 -> utf-8\n"
                      "d/tab\\there.txt: cp775 -> utf-8\n"));
  EXPECT_TRUE(Printed(Run({"detect", "d/new\nline.txt"}), 0,
                      "d/new\\nline.txt\tutf-8\tvalid UTF-8 with multi-byte characters\n"));
  const auto nul = Run({"convert", "-0", "--to", "utf-8", "d/new\nline.txt"});
  EXPECT_TRUE(Printed(nul, 0, std::string("d/new\nline.txt: already utf-8\0", 30)));
}

TEST_F(KorvaneTextDetails, AnUnknownCommandIsNamed) {
  const auto result = Run({"frob"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("korvane: unknown command 'frob'\n", 0), 0u) << result;
}

}  // namespace
}  // namespace korvane_test
