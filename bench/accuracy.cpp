// Measures the verdict on samples cut from text files whose charset is known, and prints one
// confusion table per sample length. Each argument is KIND:CHARSET:FILE, where KIND is
//   lt       Lithuanian text in the member code page CHARSET: right is that page, or one that
//            gives the same UTF-8 for the sample (or ascii when the cut holds no high byte);
//   LANGUAGE text in that language (latvian, russian, polish, german, english) in CHARSET:
//            right is a page giving the same UTF-8, named as that language;
//   foreign  text in a language the verdict does not know, in the 8-bit CHARSET: right is
//            anything but a code page, or a page (not Lithuanian) reading it as CHARSET does;
//   utf-8    text in UTF-8 (CHARSET is ignored): right is utf-8, or ascii;
//   ascii    right is ascii;
//   mojibake UTF-8 that is a wrong reading of other text, CHARSET its chain of readings, the
//            original first ("cp775>cp437", "utf-8>windows-1252>windows-1252"): right is a
//            mojibake verdict; one whose chain repairs the sample into other text than the true
//            chain does is counted apart, as repaired wrongly.
// Unclear, too-short and no-letters verdicts are undecided, neither right nor wrong; a page that
// reads the sample otherwise is wrong, and so is a Lithuanian page for another language.
// With --check it fails (status 1) when a target is missed: at 256 bytes and more no wrong code
// page at all; at 64 bytes at most 1 in 1,000 samples wrong; at 1 KiB and more at least 99% of
// the Lithuanian samples right and 95% of the other languages' named right; of 32-byte
// Lithuanian samples with three Lithuanian letters or more, 90% right.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/korvane.h"

namespace {

struct SampleSet {
  std::string name;  // the file's name and the charset
  std::string kind;
  std::string charset;
  int page = -1;
  std::string language;  // the tag, for the other languages' text
  std::string bytes;
  std::vector<int> chain;  // for mojibake: the readings it went through, the original first
};

// The columns: a page (named Lithuanian, or another language), then the other kinds of verdict.
constexpr std::array<std::string_view, 9> Columns = {"lt",    "other", "utf8", "ascii", "uncl",
                                                     "short", "nolet", "bin",  "moji"};

bool IsLithuanian(const korvane_verdict& verdict) {
  return std::string_view(verdict.language) == "lt" || verdict.language[0] == '\0';
}

std::size_t ColumnOf(const korvane_verdict& verdict) {
  switch (verdict.kind) {
    case KORVANE_VERDICT_CODEPAGE:
      return IsLithuanian(verdict) ? 0 : 1;
    case KORVANE_VERDICT_UTF8:
      return 2;
    case KORVANE_VERDICT_ASCII:
      return 3;
    case KORVANE_VERDICT_UNCLEAR:
      return 4;
    case KORVANE_VERDICT_TOO_SHORT:
    case KORVANE_VERDICT_TOO_FEW_LETTERS:
      return 5;
    case KORVANE_VERDICT_NO_LETTERS:
      return 6;
    case KORVANE_VERDICT_BINARY:
      return 7;
    case KORVANE_VERDICT_MOJIBAKE:
      return 8;
  }
  return 4;
}

bool Undecided(const korvane_verdict& verdict) {
  return verdict.kind == KORVANE_VERDICT_UNCLEAR || verdict.kind == KORVANE_VERDICT_TOO_SHORT ||
         verdict.kind == KORVANE_VERDICT_TOO_FEW_LETTERS ||
         verdict.kind == KORVANE_VERDICT_NO_LETTERS;
}

std::string Decode(int page, std::string_view bytes) {
  korvane_converter* converter = nullptr;
  std::string out(KORVANE_CONVERT_BOUND(bytes.size()), '\0');
  std::size_t produced = 0;
  if (korvane_converter_create(page, KORVANE_UTF8, KORVANE_SUBSTITUTE, &converter) == KORVANE_OK) {
    korvane_convert(converter, bytes.data(), bytes.size(), nullptr, out.data(), out.size(),
                    &produced, KORVANE_FLUSH);
    korvane_converter_free(converter);
  }
  out.resize(produced);
  return out;
}

bool HasHighByte(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The 18 letters in UTF-8 text: each is two bytes, led by 0xC4 or 0xC5.
std::size_t LithuanianLetters(std::string_view utf8) {
  constexpr std::array<std::string_view, 18> letters = {
      "\u0104", "\u010C", "\u0118", "\u0116", "\u012E", "\u0160", "\u0172", "\u016A", "\u017D",
      "\u0105", "\u010D", "\u0119", "\u0117", "\u012F", "\u0161", "\u0173", "\u016B", "\u017E"};
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
    for (const std::string_view letter : letters) {
      n += utf8.substr(i, 2) == letter ? 1U : 0U;
    }
  }
  return n;
}

enum class Outcome { Right, Wrong, Undecided };

// The sample repaired through chain, or nothing where the chain does not undo exactly.
std::optional<std::string> Repaired(std::string_view sample, const std::vector<int>& chain) {
  std::string out(KORVANE_CONVERT_BOUND(sample.size()), '\0');
  std::size_t produced = 0;
  if (korvane_repair(sample.data(), sample.size(), chain.data(), chain.size(), out.data(),
                     out.size(), &produced) != KORVANE_OK) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

// A mojibake verdict whose chain undoes the sample exactly into other text than its true chain
// does: what korvane convert --repair would write, silently wrong.
bool RepairedWrongly(const SampleSet& set, std::string_view sample,
                     const korvane_verdict& verdict) {
  if (verdict.kind != KORVANE_VERDICT_MOJIBAKE || set.chain.empty()) {
    return false;
  }
  const std::vector<int> named(verdict.chain, verdict.chain + verdict.chain_length);
  const std::optional<std::string> got = Repaired(sample, named);
  const std::optional<std::string> want = Repaired(sample, set.chain);
  return got && want && *got != *want;
}

Outcome Judge(const SampleSet& set, std::string_view sample, const korvane_verdict& verdict) {
  const bool high = HasHighByte(sample);
  if (!high) {
    return verdict.kind == KORVANE_VERDICT_ASCII ? Outcome::Right : Outcome::Wrong;
  }
  if (set.kind == "lt") {
    if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
      return Decode(verdict.codepage, sample) == Decode(set.page, sample) ? Outcome::Right
                                                                          : Outcome::Wrong;
    }
    return Undecided(verdict) ? Outcome::Undecided : Outcome::Wrong;
  }
  if (!set.language.empty()) {
    if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
      if (Decode(verdict.codepage, sample) != Decode(set.page, sample) || IsLithuanian(verdict)) {
        return Outcome::Wrong;
      }
      return set.language == verdict.language ? Outcome::Right : Outcome::Undecided;
    }
    return Undecided(verdict) ? Outcome::Undecided : Outcome::Wrong;
  }
  if (set.kind == "foreign") {
    // A page is right only when it reads the sample as its own charset does, and is no
    // Lithuanian one.
    if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
      return set.page >= 0 && !IsLithuanian(verdict) &&
                     Decode(verdict.codepage, sample) == Decode(set.page, sample)
                 ? Outcome::Right
                 : Outcome::Wrong;
    }
    return verdict.kind == KORVANE_VERDICT_UTF8 || verdict.kind == KORVANE_VERDICT_BINARY
               ? Outcome::Wrong
               : Outcome::Right;
  }
  if (set.kind == "utf-8") {
    return verdict.kind == KORVANE_VERDICT_UTF8 ? Outcome::Right : Outcome::Wrong;
  }
  if (set.kind == "mojibake") {
    // Not recognised is left as it is; recognised as anything but a wrong reading is wrong.
    return verdict.kind == KORVANE_VERDICT_MOJIBAKE ? Outcome::Right
           : verdict.kind == KORVANE_VERDICT_UTF8   ? Outcome::Undecided
                                                    : Outcome::Wrong;
  }
  return Outcome::Wrong;
}

// A cut of the text; of UTF-8 text, one that starts and ends on character boundaries.
std::string_view Cut(const SampleSet& set, std::size_t offset, std::size_t length) {
  const std::string_view all = set.bytes;
  std::size_t begin = offset;
  std::size_t end = std::min(all.size(), offset + length);
  if (set.kind == "utf-8" || set.kind == "mojibake") {
    const auto continuation = [&](std::size_t i) {
      return (static_cast<unsigned char>(all[i]) & 0xC0U) == 0x80U;
    };
    while (begin < end && continuation(begin)) {
      ++begin;
    }
    while (end > begin && end < all.size() && continuation(end)) {
      --end;
    }
  }
  return all.substr(begin, end - begin);
}

struct Row {
  std::array<unsigned, Columns.size()> counts{};
  unsigned right = 0;
  unsigned wrong = 0;
  unsigned repairedWrongly = 0;
  unsigned total = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  bool show = false;
  unsigned samples = 200;
  std::vector<std::size_t> lengths = {16, 32, 64, 256, 1024, 4096};
  std::vector<SampleSet> sets;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--check") {
      check = true;
    } else if (argument == "--show") {
      show = true;
    } else if (argument == "--samples" && i + 1 < argc) {
      samples = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      const std::size_t first = argument.find(':');
      const std::size_t second = argument.find(':', first + 1);
      if (first == std::string_view::npos || second == std::string_view::npos) {
        (void)std::fprintf(
            stderr,
            "usage: korvane_accuracy [--check] [--show] [--samples N] KIND:CHARSET:FILE...\n");
        return 2;
      }
      SampleSet set;
      set.kind = argument.substr(0, first);
      set.charset = argument.substr(first + 1, second - first - 1);
      set.page = -1;
      korvane_codepage_find(set.charset.data(), set.charset.size(), 0, &set.page);
      if (set.kind == "mojibake") {
        for (std::size_t at = 0; at <= set.charset.size();) {
          const std::size_t end = std::min(set.charset.find('>', at), set.charset.size());
          int page = 0;
          if (korvane_codepage_find(set.charset.data() + at, end - at, KORVANE_FIND_UTF8, &page) !=
              KORVANE_OK) {
            (void)std::fprintf(stderr, "korvane_accuracy: %s: an unknown page in the chain\n",
                               argv[i]);
            return 2;
          }
          set.chain.push_back(page);
          at = end + 1;
        }
      }
      for (const char* tag : {"lv", "ru", "pl", "de", "en"}) {
        const char* name = nullptr;
        if (korvane_language_name(tag, &name) == KORVANE_OK && set.kind == name) {
          set.language = tag;
        }
      }
      const std::string path(argument.substr(second + 1));
      const std::string base = path.substr(path.find_last_of('/') + 1);
      set.name = base.substr(0, base.find('.')) + " " + set.charset;
      std::ifstream file(path, std::ios::binary);
      set.bytes.assign(std::istreambuf_iterator<char>(file), {});
      if (set.bytes.size() < 2 * lengths.back() ||
          ((set.kind == "lt" || !set.language.empty()) && set.page < 0)) {
        (void)std::fprintf(stderr, "korvane_accuracy: %s: too short or an unknown page\n", argv[i]);
        return 2;
      }
      sets.push_back(std::move(set));
    }
  }

  bool met = true;
  struct Summary {
    std::size_t length;
    unsigned ltTotal, ltRight, ltUndecided, ltWrong, foreignTotal, foreignWrong, otherTotal,
        otherRight, langTotal, langRight, langUndecided, langWrong, ltLettered, ltLetteredRight,
        mojiTotal, mojiRight, mojiWrong, mojiRepairedWrongly;
  };
  std::vector<Summary> summaries;
  for (const std::size_t length : lengths) {
    Summary summary{length, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::printf("\n%zu-byte samples (%u per set)\n%-26s", length, samples, "set");
    for (const std::string_view column : Columns) {
      std::printf("%6.*s", static_cast<int>(column.size()), column.data());
    }
    std::printf("  right  wrong\n");
    unsigned ltRight = 0;
    unsigned ltTotal = 0;
    unsigned wrong = 0;
    unsigned total = 0;
    for (const SampleSet& set : sets) {
      Row row;
      for (unsigned k = 0; k < samples; ++k) {
        // Spread the cuts over the file, at offsets of no particular alignment.
        const std::size_t span = set.bytes.size() - length;
        const std::size_t offset =
            (static_cast<std::size_t>(k) * 2654435761U + length * 97U) % span;
        const std::string_view sample = Cut(set, offset, length);
        korvane_verdict verdict = KORVANE_VERDICT_INIT;
        korvane_detect(sample.data(), sample.size(), 0, &verdict);
        ++row.counts[ColumnOf(verdict)];
        const Outcome outcome = Judge(set, sample, verdict);
        const bool repairedWrongly = RepairedWrongly(set, sample, verdict);
        row.repairedWrongly += repairedWrongly ? 1U : 0U;
        if (show && (outcome == Outcome::Wrong || repairedWrongly ||
                     (outcome == Outcome::Undecided && length >= 1024))) {
          const int shown = verdict.kind == KORVANE_VERDICT_CODEPAGE ? verdict.codepage : set.page;
          std::string text = shown >= 0 ? Decode(shown, sample) : std::string(sample);
          std::replace(text.begin(), text.end(), '\n', ' ');
          std::replace(text.begin(), text.end(), '\r', ' ');
          (void)std::fprintf(stderr,
                             "== %s %s %zu: %s %d %s (%u), runner-up %d (%u) rival %d\n%s\n",
                             set.kind.c_str(), set.charset.c_str(), length,
                             korvane_verdict_kind_name(verdict.kind), verdict.codepage,
                             verdict.language, verdict.confidence, verdict.runner_up,
                             verdict.runner_up_confidence, verdict.rival, text.c_str());
        }
        if (set.kind == "lt" && HasHighByte(sample) &&
            LithuanianLetters(Decode(set.page, sample)) >= 3) {
          ++summary.ltLettered;
          summary.ltLetteredRight += outcome == Outcome::Right ? 1U : 0U;
        }
        row.right += outcome == Outcome::Right ? 1U : 0U;
        row.wrong += outcome == Outcome::Wrong ? 1U : 0U;
        ++row.total;
      }
      std::printf("%-26s", set.name.c_str());
      for (const unsigned n : row.counts) {
        std::printf("%6u", n);
      }
      std::printf("  %5.1f%% %5u", 100.0 * row.right / row.total, row.wrong);
      if (set.kind == "mojibake") {
        std::printf("  (%u repaired wrongly)", row.repairedWrongly);
      }
      std::printf("\n");
      wrong += row.wrong;
      total += row.total;
      if (set.kind == "lt") {
        summary.ltTotal += row.total;
        summary.ltRight += row.right;
        summary.ltWrong += row.wrong;
        summary.ltUndecided += row.total - row.right - row.wrong;
      } else if (set.kind == "mojibake") {
        summary.mojiTotal += row.total;
        summary.mojiRight += row.right;
        summary.mojiWrong += row.wrong;
        summary.mojiRepairedWrongly += row.repairedWrongly;
      } else if (!set.language.empty()) {
        summary.langTotal += row.total;
        summary.langRight += row.right;
        summary.langWrong += row.wrong;
        summary.langUndecided += row.total - row.right - row.wrong;
      } else if (set.kind == "foreign") {
        summary.foreignTotal += row.total;
        summary.foreignWrong += row.wrong;
      } else {
        summary.otherTotal += row.total;
        summary.otherRight += row.right;
      }
      if (set.kind == "lt") {
        ltRight += row.right;
        ltTotal += row.total;
      }
    }
    std::printf("all: %u of %u wrong; Lithuanian: %.2f%% right\n", wrong, total,
                ltTotal == 0 ? 0.0 : 100.0 * ltRight / ltTotal);
    if (length >= 256 && wrong > 0) {
      met = false;
      std::printf("target missed: a wrong verdict at %zu bytes\n", length);
    }
    if (length == 64 && wrong * 1000 > total) {
      met = false;
      std::printf("target missed: more than 1 in 1,000 wrong at 64 bytes\n");
    }
    if (length >= 1024 && ltRight * 100 < ltTotal * 99) {
      met = false;
      std::printf("target missed: under 99%% of the Lithuanian samples right\n");
    }
    if (length >= 1024 && summary.langRight * 100 < summary.langTotal * 95) {
      met = false;
      std::printf("target missed: under 95%% of the other languages named right\n");
    }
    if (length >= 1024 && summary.mojiRight * 100 < summary.mojiTotal * 95) {
      met = false;
      std::printf("target missed: under 95%% of the wrong readings recognised\n");
    }
    if (length == 32 && summary.ltLetteredRight * 10 < summary.ltLettered * 9) {
      met = false;
      std::printf("target missed: under 90%% of 32-byte Lithuanian samples with three letters\n");
    }
    summaries.push_back(summary);
  }
  std::printf(
      "\n| bytes | Lithuanian: right | unclear or too short | wrong "
      "| other languages: named right | unclear or too short | wrong or Lithuanian "
      "| other text given a page | UTF-8 and ASCII right | mojibake: recognised | otherwise "
      "| repaired into other text |\n"
      "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  const auto percent = [](unsigned n, unsigned total) {
    return total == 0 ? 0.0 : 100.0 * n / total;
  };
  for (const Summary& s : summaries) {
    std::printf(
        "| %zu | %.2f%% | %.2f%% | %u of %u | %.2f%% | %.2f%% | %u of %u | %u of %u | %.2f%% "
        "| %.2f%% | %u of %u | %u of %u |\n",
        s.length, percent(s.ltRight, s.ltTotal), percent(s.ltUndecided, s.ltTotal), s.ltWrong,
        s.ltTotal, percent(s.langRight, s.langTotal), percent(s.langUndecided, s.langTotal),
        s.langWrong, s.langTotal, s.foreignWrong, s.foreignTotal,
        percent(s.otherRight, s.otherTotal), percent(s.mojiRight, s.mojiTotal), s.mojiWrong,
        s.mojiTotal, s.mojiRepairedWrongly, s.mojiTotal);
    if (s.length == 32) {
      std::printf(
          "|  | 32-byte samples with three Lithuanian letters or more: %.2f%% right "
          "(%u) |\n",
          percent(s.ltLetteredRight, s.ltLettered), s.ltLettered);
    }
  }
  return check && !met ? 1 : 0;
}
