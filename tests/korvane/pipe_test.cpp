// korvane convert - : standard input to standard output, the charset decided on the first MiB
// and the rest streamed; a later byte that does not fit ends the run with its offset.
#include <gtest/gtest.h>

#include "sample_folder.h"

namespace korvane_test {
namespace {

constexpr std::size_t kMib = std::size_t{1} << 20;

class KorvanePipe : public SampleFolderTest {};

TEST_F(KorvanePipe, ConvertsStandardInputAsIconvDoes) {
  for (const auto& page : {kPages[5], kPages[7]}) {
    const std::string text = Repeated(SampleText(page), 3 * kMib);
    const auto result =
        Run({"convert", "--to", "utf-8", "-"}, WithStdin(*Iconv(text, "UTF-8", page.iconv)));
    EXPECT_TRUE(result.exited && result.status == 0 && result.err.empty()) << result.err;
    EXPECT_TRUE(SameBytes(text, result.out)) << page.name;
  }
  const std::string text = SampleText(kPages[5]);
  const auto back = Run({"convert", "--to", "cp775", "-"}, WithStdin(text));
  EXPECT_TRUE(Printed(back, 0, *Iconv(text, "UTF-8", "CP775")));
  EXPECT_EQ(Listing(), std::set<std::string>{});
}

TEST_F(KorvanePipe, ALaterByteThatDoesNotFitEndsTheRunWithItsOffset) {
  struct Case {
    std::string start;  // the first MiB and a bit, which decides
    std::string late;   // the byte that does not fit what the start was
    std::vector<std::string> args;
    std::string message;
  };
  const std::string utf8 = Repeated(SampleText(kPages[5]), kMib + 100);
  const std::string ascii(kMib + 100, 'a');
  const std::string latin7 =
      Repeated(*Iconv(SampleText(kPages[7]), "UTF-8", "WINDOWS-1257"), kMib + 100);
  const std::vector<Case> cases = {
      {utf8, "\xFF", {"convert", "--to", "utf-8", "-"}, "invalid UTF-8 at byte "},
      {ascii, "\xD0", {"convert", "--to", "utf-8", "-"}, "byte 0xD0 at byte "},
      {latin7, "\x81", {"convert", "--to", "utf-8", "-"}, "no mapping for byte 0x81 at byte "},
  };
  for (const auto& c : cases) {
    const std::string offset = std::to_string(c.start.size());
    const auto result = Run(c.args, WithStdin(c.start + c.late + "tail\n"));
    EXPECT_TRUE(result.exited);
    // The output is cut short: an error.
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.err.rfind("korvane: standard input: " + c.message + offset, 0), 0u)
        << result.err;
    EXPECT_EQ(result.out.size() >= kMib, true) << c.message;
  }
}

TEST_F(KorvanePipe, AnUndecidedStartWritesNothing) {
  const auto result = Run({"convert", "--to", "utf-8", "-"}, WithStdin("Labas \xE8ia.\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("korvane: standard input: too-short (", 0), 0u) << result.err;
  const auto named =
      Run({"convert", "--from", "lat4", "--to", "utf-8", "-"}, WithStdin("Labas \xE8ia.\n"));
  EXPECT_TRUE(Printed(named, 0, "Labas čia.\n"));
}

TEST_F(KorvanePipe, AFullStandardOutputIsAnError) {
  ONLY_ON_POSIX_HOST("/dev/full");
  RunOptions options = WithStdin(bytes_);
  options.stdout_to_dev_full = true;
  const auto result = Run({"convert", "--to", "utf-8", "-"}, options);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "korvane: standard output lost: No space left on device\n");
}

}  // namespace
}  // namespace korvane_test
