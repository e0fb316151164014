// The two printers over the same records: each record type's plain line (detect's columns,
// convert's words, -0's ends and raw names) and its JSON object, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "korvane/korvane.hpp"
#include "printer.h"

namespace korvane::cli {
namespace {

// A name with a TAB, and one that is not UTF-8.
const std::string kOdd = "a\tb.txt";
// In UTF-8 the byte E0 opens a three-byte sequence, and the "s" after it cannot continue one, so
// the name is not valid text.
const std::string kLatin = "vard\xE0s.txt";

TEST(Printers, PlainLinesByCommandAndEnd) {
  // The second argument picks the end of a line: false gives a newline, true a NUL.
  const std::unique_ptr<Printer> detect = MakeTextPrinter(Command::Detect, false);
  const std::unique_ptr<Printer> convert = MakeTextPrinter(Command::Convert, false);
  const std::unique_ptr<Printer> nul = MakeTextPrinter(Command::Convert, true);
  const SkippedName fifo{.path = kOdd, .reason = "not a regular file"};
  const SkippedName same{.path = "c.txt",
                         .outcome = Outcome::Done,
                         .reason = "same file as d.txt, already done",
                         .doneBefore = true};
  // The TAB in the name is written as a backslash and a "t", so the line keeps exactly two real
  // TABs and still splits into three columns.
  EXPECT_EQ(detect->Print(fifo), "a\\tb.txt\tskipped\tnot a regular file\n");
  EXPECT_EQ(convert->Print(fifo), "a\\tb.txt: not a regular file, skipped\n");
  // With the outcome Done and doneBefore set, the reason stands alone, without the ", skipped"
  // that the fifo's line ends with.
  EXPECT_EQ(convert->Print(same), "c.txt: same file as d.txt, already done\n");
  // The NUL is appended as a character, because a plain literal turned into a string would stop
  // before it. The name keeps its real TAB here, since a newline or TAB cannot be taken for the
  // end of a record.
  EXPECT_EQ(nul->Print(fifo), std::string("a\tb.txt: not a regular file, skipped") + '\0');

  ConvertedFile file{.path = kOdd, .message = "cp775 -> utf-8", .facts = {}};
  EXPECT_EQ(convert->Print(file), "a\\tb.txt: cp775 -> utf-8\n");
  RenamedName name{.path = kLatin,
                   .name = kLatin,
                   .newName = "vardąs.txt",
                   .message = "renamed to vardąs.txt, cp775 -> utf-8"};
  // Unlike a TAB, the byte that is not UTF-8 goes into a plain line as it is.
  EXPECT_EQ(convert->Print(name), kLatin + ": renamed to vardąs.txt, cp775 -> utf-8\n");

  DetectedFile detected{.path = "p.txt", .verdict = {}};
  // Assigns through the Verdict reference, so a real result of Detect fills that part of the
  // field; anything more the field holds keeps its value from the braces above.
  static_cast<korvane::Verdict&>(detected.verdict) = korvane::Detect("plain words\n");
  EXPECT_EQ(detect->Print(detected), "p.txt\tascii\tno byte above 0x7F\n");

  // Errors go to standard error, and a plain run's summary too, whatever the printer.
  EXPECT_EQ(convert->Print(ErrorRecord{.path = "x", .message = "why"}), "");
  EXPECT_EQ(detect->Print(Summary{}), "");
  EXPECT_EQ(detect->Print(CharsetRecord{"cp775", "CP775", "cp775", "772/774/775"}),
            "cp775\tCP775\tcp775\t772/774/775\n");
  // A charset without an entry gets "-", so the line still has four cells.
  EXPECT_EQ(detect->Print(CharsetRecord{"cp437", "CP437", "cp437", ""}),
            "cp437\tCP437\tcp437\t-\n");
}

TEST(Printers, JsonObjectsOneALine) {
  const std::unique_ptr<Printer> json = MakeJsonPrinter();
  // A name that is valid UTF-8 goes under "text", and its TAB is escaped by JSON's own rule.
  EXPECT_EQ(json->Print(SkippedName{.path = kOdd, .reason = "not a regular file"}),
            "{\"type\":\"skipped\",\"path\":{\"text\":\"a\\tb.txt\"},\"reason\":\"not a regular "
            "file\"}\n");
  // An error of the run itself has no path.
  EXPECT_EQ(json->Print(ErrorRecord{.path = "", .message = "input is output"}),
            "{\"type\":\"error\",\"path\":null,\"message\":\"input is output\"}\n");
  // A name that is not UTF-8 cannot be a JSON string, so it goes under "bytes" in Base64: ten
  // bytes make sixteen characters, the last two of them padding. A missing new name becomes null.
  EXPECT_EQ(json->Print(RenamedName{.path = kLatin,
                                    .name = kLatin,
                                    .newName = "",
                                    .folder = true,
                                    .dryRun = true,
                                    .outcome = Outcome::Left,
                                    .message = "not renamed"}),
            "{\"type\":\"name\",\"path\":{\"bytes\":\"dmFyZOBzLnR4dA==\"},\"action\":\"left\","
            "\"dry_run\":true,\"folder\":true,\"name\":{\"bytes\":\"dmFyZOBzLnR4dA==\"},"
            "\"new_name\":null,\"message\":\"not renamed\"}\n");
  EXPECT_EQ(json->Print(CharsetRecord{"cp437", "CP437", "cp437", ""}),
            "{\"type\":\"charset\",\"name\":\"cp437\",\"iconv\":\"CP437\",\"python\":\"cp437\","
            "\"entry\":null}\n");
  // The three outcome counts add up to the three records, and kStatusError is printed as the
  // number 2.
  Summary summary;
  summary.records = 3;
  summary.outcomes = {1, 1, 1};
  summary.status = kStatusError;
  EXPECT_EQ(
      json->Print(summary),
      "{\"type\":\"summary\",\"records\":3,\"done\":1,\"left\":1,\"errors\":1,\"status\":2}\n");
}

}  // namespace
}  // namespace korvane::cli
