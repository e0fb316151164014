/*
 * Lays out the result of charset detection as fixed-width text lines. ReportCharsets scores and
 * ranks the histogram, then fills the lines of a ReportText in place: a heading, one line per
 * ranked charset and the legend for the marks used. InUtf8 converts a finished line and relies on
 * the seen letters being its last LetterCount bytes, so a change to the column layout concerns
 * both.
 */
#include "detect/charset_report.h"

#include "detect/charset_scores.h"

namespace korvane::core {
namespace {

// Column layout of a charset line (0-based starts): percentage, marks, name, seen letters.
constexpr std::size_t PercentWidth = 6;
constexpr std::size_t MarksColumn = 9;
constexpr std::size_t NameColumn = 14;
constexpr std::size_t SeenColumn = 59;
// A display name of up to 40 characters always leaves its blanks before the seen letters.
static_assert(NameColumn + 45 == SeenColumn && SeenColumn + LetterCount <= ReportLineCapacity);

// Appends to a line owned by the caller, emptying it first. Callers must keep the whole line
// within ReportLineCapacity bytes.
class LineBuilder {
 public:
  explicit LineBuilder(ReportLine& line) : line_(line) { line_.size = 0; }
  LineBuilder& Text(std::string_view text) {
    for (const char c : text) {
      line_.text[line_.size++] = c;
    }
    return *this;
  }
  LineBuilder& Char(char c) { return Text({&c, 1}); }
  // A line already at or past the column is left as it is.
  LineBuilder& PadTo(std::size_t column) {
    while (line_.size < column) {
      line_.text[line_.size++] = ' ';
    }
    return *this;
  }

 private:
  ReportLine& line_;
};

ReportLine& NextLine(ReportText& report) {
  return report.lines[report.count++];
}

void AddCharsetLine(ReportText& report, CharsetId id, const CharsetScore& charset,
                    std::uint64_t total, const ByteHistogram& histogram) {
  std::array<char, PercentWidth> digits{};
  // A byte that is a letter in several charsets adds to the total once for each, so this is a
  // share of all scores, not of the input's bytes.
  unsigned percent = Percentage(charset.score, total);
  std::size_t start = digits.size();
  // Digits are filled in from the right: 57 puts '7' at index 5 and '5' at index 4. The body runs
  // once even for 0, which must show as "0".
  do {
    digits[--start] = static_cast<char>('0' + percent % 10);
    percent /= 10;
  } while (percent > 0);
  const std::string_view number(digits.data() + start, digits.size() - start);

  ReportLine& built = NextLine(report);
  built.seenCharset = id;
  LineBuilder line(built);
  line.PadTo(PercentWidth - number.size()).Text(number).Char('%').PadTo(MarksColumn);
  line.Char(charset.hasUnique ? UniqueMark : ' ').Char(charset.exclusive ? ExclusiveMark : ' ');
  line.PadTo(NameColumn).Text(CharsetRegistry[id].displayName).PadTo(SeenColumn);
  // One column per letter in registry order, seen or not; InUtf8 finds each letter by that
  // position.
  for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
    line.Char(histogram.counts[code] > 0 ? static_cast<char>(code) : '.');
  }
}

}  // namespace

Utf8ReportLine InUtf8(const ReportLine& line) {
  Utf8ReportLine shown;
  const auto put = [&shown](std::string_view text) {
    for (const char c : text) {
      shown.text[shown.size++] = c;
    }
  };
  const std::size_t letters =
      line.seenCharset == AsciiCharset ? line.size : line.size - LetterCount;
  put(line.View().substr(0, letters));
  for (std::size_t j = 0; letters + j < line.size; ++j) {
    const auto code = static_cast<std::uint8_t>(line.text[letters + j]);
    // A '.' differs from the letter code of its column and is passed on unchanged.
    put(code == CharsetRegistry[line.seenCharset].letterRow[j]
            ? LetterText[j]
            : std::string_view(&line.text[letters + j], 1));
  }
  return shown;
}

ReportText ReportCharsets(const ByteHistogram& histogram, const LetterOwnership& ownership,
                          bool wholeFile) {
  ReportText report;
  const CharsetScores scores = ScoreCharsets(histogram, ownership);
  // This must come before the percentages, which cannot be taken of a total of 0.
  if (scores.total == 0) {
    LineBuilder(NextLine(report))
        .Text(wholeFile ? "No Lithuanian letters found"
                        : "No Lithuanian letters found in first kilobyte");
    return report;
  }
  LineBuilder(NextLine(report))
      .Text("Probability")
      .PadTo(NameColumn)
      .Text("Charset")
      .PadTo(SeenColumn)
      .Text("Seen characters");

  bool anyExclusive = false;
  const RankedCharsets ranked = RankCharsets(scores);
  for (std::size_t i = 0; i < ranked.count; ++i) {
    const CharsetId id = ranked.ids[i];
    AddCharsetLine(report, id, scores.perCharset[id], scores.total, histogram);
    anyExclusive = anyExclusive || scores.perCharset[id].exclusive;
  }
  if (scores.anyUnique) {
    LineBuilder(NextLine(report))
        .Text("  ")
        .Char(UniqueMark)
        .Text(" -- file contains Lithuanian letters unique to this charset");
  }
  if (anyExclusive) {
    LineBuilder(NextLine(report))
        .Text("  ")
        .Char(ExclusiveMark)
        .Text(" -- file contains no Lithuanian letters outside of this charset");
  }
  return report;
}

}  // namespace korvane::core
