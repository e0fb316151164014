// The detection report over arbitrary histograms, counts near and beyond 2^31 and 2^32 up to
// 2^64-1 included: every line as laid out, percentages never above 100 and exact, each charset
// with letters listed once in falling score order, marks and legend lines as the counts say.
// The expected values are worked out here at 128 bits, independently of the scoring code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "charset/charset_registry.h"
#include "detect/byte_histogram.h"
#include "detect/charset_report.h"
#include "detect/letter_ownership.h"
#include "fuzz_check.h"

namespace {

// Turns each input into a byte histogram, has ReportCharsets lay it out and compares the text line
// by line with values recomputed from the registry's letter rows. Expect sums the counts and
// derives both marks by plain nested searches through InRow, while CountOf picks the magnitudes.
// The 128-bit type holds sums of 64-bit counts and their product with 100 without wrapping, and
// Capped cuts them down only for the comparison. The order of the checks matters: the line count
// and the line length are settled before anything indexes by them.
__extension__ using Wide = unsigned __int128;

constexpr Wide Saturated64 = static_cast<Wide>(UINT64_MAX);

struct Expected {
  std::array<Wide, korvane::core::CharsetCount> score{};
  std::array<bool, korvane::core::CharsetCount> unique{};
  std::array<bool, korvane::core::CharsetCount> exclusive{};
  Wide total = 0;
};

bool InRow(std::size_t id, std::uint8_t code) {
  for (const std::uint8_t c : korvane::core::CharsetRegistry[id].letterRow) {
    if (c == code) {
      return true;
    }
  }
  return false;
}

// A code in several letter rows adds its count to each of them, and the total is the sum of the
// scores: 10 of a code held by two rows gives 10 to both and a total of 20. Id 0 is skipped and
// keeps a score of 0.
Expected Expect(const korvane::core::ByteHistogram& histogram) {
  Expected e;
  for (std::size_t id = 1; id < korvane::core::CharsetCount; ++id) {
    e.exclusive[id] = true;
    for (const std::uint8_t code : korvane::core::CharsetRegistry[id].letterRow) {
      const std::uint64_t count = histogram.counts[code];
      if (count == 0) {
        continue;
      }
      e.score[id] += count;
      bool elsewhere = false;
      for (std::size_t other = 1; other < korvane::core::CharsetCount; ++other) {
        elsewhere = elsewhere || (other != id && InRow(other, code));
      }
      // One seen letter that no other row holds is enough, so a shared letter met later does not
      // clear the mark.
      e.unique[id] = e.unique[id] || !elsewhere;
    }
    e.total += e.score[id];
  }
  for (std::size_t b = 0; b < 256; ++b) {
    bool letter = false;
    for (std::size_t id = 1; id < korvane::core::CharsetCount; ++id) {
      letter = letter || InRow(id, static_cast<std::uint8_t>(b));
    }
    // One seen letter outside the row clears the mark for good, while a byte in no row at all has
    // no effect. With no letters seen every mark stays set, but the caller returns on the zero
    // total before reading them.
    for (std::size_t id = 1; letter && histogram.counts[b] > 0 && id < korvane::core::CharsetCount;
         ++id) {
      e.exclusive[id] = e.exclusive[id] && InRow(id, static_cast<std::uint8_t>(b));
    }
  }
  return e;
}

// Beyond 2^64-1 (an input no 64-bit counter can count) scores and total saturate.
Wide Capped(Wide x) {
  return x > Saturated64 ? Saturated64 : x;
}

// A count from 10 input bytes: byte value, magnitude class, 64 raw bits.
std::uint64_t CountOf(std::uint8_t magnitude, std::uint64_t raw) {
  // The low 32 bits are taken as signed and widened, so the unsigned additions below step down as
  // well as up: all ones is -1 and gives 2^31-1 in case 1. Case 1 spans 0 to 2^32-1, case 2 spans
  // 2^31 to 2^32+2^31-1.
  const auto delta =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(raw)));
  switch (magnitude % 5) {
    case 0:
      return raw % 4096;
    case 1:
      return (std::uint64_t{1} << 31U) + delta;
    case 2:
      return (std::uint64_t{1} << 32U) + delta;
    case 3:
      return UINT64_MAX - raw % 4096;
    default:
      return raw;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  if (size < 1) {
    return 0;
  }
  const bool wholeFile = (data[0] & 1U) != 0;
  korvane::core::ByteHistogram histogram;
  // Records of 10 bytes start at offset 1 and a shorter tail is ignored, so 21 bytes hold two
  // records. A byte value that comes again replaces its earlier count.
  for (std::size_t at = 1; at + 10 <= size; at += 10) {
    std::uint64_t raw = 0;
    std::memcpy(&raw, data + at + 2, sizeof raw);
    histogram.counts[data[at]] = CountOf(data[at + 1], raw);
  }

  static const korvane::core::LetterOwnership ownership = korvane::core::BuildOwnership();
  const korvane::core::ReportText report =
      korvane::core::ReportCharsets(histogram, ownership, wholeFile);
  const Expected e = Expect(histogram);

  Require(report.count >= 1 && report.count <= korvane::core::ReportLineLimit,
          "the line count fits");
  if (e.total == 0) {
    Require(report.count == 1, "no letters: one line");
    Require(report.lines[0].View() == (wholeFile ? "No Lithuanian letters found"
                                                 : "No Lithuanian letters found in first kilobyte"),
            "no letters: the message");
    return 0;
  }
  Require(report.lines[0].View() ==
              "Probability   Charset                                      Seen characters",
          "the header line");

  std::size_t listed = 0;
  for (std::size_t id = 1; id < korvane::core::CharsetCount; ++id) {
    listed += e.score[id] > 0 ? 1 : 0;
  }
  const bool anyUnique = e.unique[1] || e.unique[2] || e.unique[3] || e.unique[4] || e.unique[5];
  bool anyExclusive = false;
  std::array<bool, korvane::core::CharsetCount> seenBefore{};
  // Together with previous id 0, this start lets even a saturated first score pass, through the
  // equal-score branch.
  Wide previous = Saturated64;
  std::size_t previousId = 0;
  Require(report.count >= 1 + listed, "a line for every charset with letters");
  for (std::size_t i = 1; i <= listed; ++i) {
    const std::string_view line = report.lines[i].View();
    Require(line.size() == 77, "a charset line is 77 characters");
    std::size_t id = 0;
    for (std::size_t k = 1; k < korvane::core::CharsetCount; ++k) {
      const std::string_view name = korvane::core::CharsetRegistry[k].displayName;
      // The rest of the 45-character column must be blank, or a name that begins a longer one
      // would match the longer one's line too.
      if (line.substr(14, name.size()) == name &&
          line.substr(14 + name.size(), 45 - name.size()).find_first_not_of(' ') ==
              std::string_view::npos) {
        id = k;
      }
    }
    Require(id != 0, "columns 15 to 59 are a display name and blanks");
    // As many distinct ids as there are charsets with a score, each with a score of its own, means
    // that none was left out.
    Require(!seenBefore[id], "each charset is listed once");
    seenBefore[id] = true;
    Require(e.score[id] > 0, "only charsets with letters are listed");
    const Wide score = Capped(e.score[id]);
    Require(score < previous || (score == previous && id > previousId),
            "falling score order, the lower charset first among equal scores");
    previous = score;
    previousId = id;

    const std::string_view number = line.substr(0, 6);
    const std::size_t digits = number.find_first_not_of(' ');
    Require(digits < 6, "a percentage in columns 1 to 6");
    unsigned percent = 0;
    for (const char c : number.substr(digits)) {
      Require(c >= '0' && c <= '9', "the percentage is right-aligned decimal digits");
      percent = percent * 10 + static_cast<unsigned>(c - '0');
    }
    Require(percent <= 100, "a percentage is never above 100");
    Require(number.size() - digits == 1 || number[digits] != '0', "no leading zero");
    // Scores of 1 and 2 make a total of 3 and print as 33 and 66. The total is nonzero here, and
    // capping both sides keeps the score from exceeding it.
    Require(percent == static_cast<unsigned>(score * 100 / Capped(e.total)),
            "the percentage is score * 100 / total, truncated");
    Require(line.substr(6, 3) == "%  " && line.substr(11, 3) == "   ", "fixed columns");
    Require(line[9] == (e.unique[id] ? '*' : ' '), "the unique mark");
    Require(line[10] == (e.exclusive[id] ? '!' : ' '), "the exclusive mark");
    // Once a letter has been seen, an exclusive charset must hold it and so has a score, which is
    // why the listed lines are enough to find them all.
    anyExclusive = anyExclusive || e.exclusive[id];
    for (std::size_t j = 0; j < korvane::core::LetterCount; ++j) {
      const std::uint8_t code = korvane::core::CharsetRegistry[id].letterRow[j];
      Require(line[59 + j] == (histogram.counts[code] > 0 ? static_cast<char>(code) : '.'),
              "the seen column shows each seen code and a dot for the others");
    }
  }
  std::size_t next = 1 + listed;
  if (anyUnique) {
    Require(next < report.count && report.lines[next].View() ==
                                       "  * -- file contains Lithuanian letters unique to this "
                                       "charset",
            "the unique legend");
    ++next;
  }
  if (anyExclusive) {
    Require(next < report.count && report.lines[next].View() ==
                                       "  ! -- file contains no Lithuanian letters outside of "
                                       "this charset",
            "the exclusive legend");
    ++next;
  }
  Require(next == report.count, "nothing after the legend");
  return 0;
}
