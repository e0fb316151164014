#include "verdict/document_counts.h"

#include <algorithm>
#include <limits>

#include "codepage/utf8_rules.h"
#include "verdict/page_readings.h"

namespace korvane::core {
namespace {

constexpr bool IsMarkup(DocumentKind kind) {
  return kind == DocumentKind::Html || kind == DocumentKind::Xml;
}

void CountRaw(RawCounts& raw, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    raw.nulBytes += b == 0 ? 1U : 0U;
    raw.controlBytes += IsOddControl(b) ? 1U : 0U;
    const bool high = b >= 0x80;
    raw.highBytes = raw.highBytes || high;
    if (high) {
      ++raw.highCounts[b - 0x80U];
    }
    if (raw.utf8Valid) {
      if (raw.utf8Due > 0) {
        raw.utf8Valid =
            raw.afterHigh && high &&
            (raw.utf8Lead != 0 ? Utf8SecondByteFits(raw.utf8Lead, b) : IsUtf8Continuation(b));
        --raw.utf8Due;
        raw.utf8Lead = 0;
      } else if (high) {
        const unsigned length = Utf8LengthOf(b);
        raw.utf8Valid = length >= 2;
        raw.utf8Due = static_cast<std::uint8_t>(length >= 2 ? length - 1 : 0);
        raw.utf8Lead = b;
        ++raw.utf8Sequences;
      }
    }
    raw.afterHigh = high;
  }
  raw.size += bytes.size();
}

// Bytes whose kind is known.
void Count(DocumentCounts& counts, std::span<const std::uint8_t> bytes) {
  if (!IsMarkup(counts.facts.kind)) {
    FeedVerdict(counts.text, bytes);
    return;
  }
  CountRaw(counts.raw, bytes);
  constexpr std::size_t Piece = 512;
  std::array<unsigned char, Piece * kMarkupGrowth> readable{};
  for (std::size_t at = 0; at < bytes.size(); at += Piece) {
    MarkupSink sink{readable.data(), 0};
    counts.markup.Feed(bytes.subspan(at, std::min(Piece, bytes.size() - at)), sink);
    FeedVerdict(counts.text, std::span<const std::uint8_t>(readable.data(), sink.size));
  }
}

void Decide(DocumentCounts& counts, std::span<const std::uint8_t> start) {
  counts.facts = ReadDocument(start);
  counts.decided = true;
  const Declaration& declared = counts.facts.declaration;
  const std::size_t length = std::min(declared.length, counts.label.size() - 1);
  std::copy_n(start.begin() + static_cast<long>(declared.offset), length, counts.label.begin());
}

// Whether a page reads every high byte that stands inside a word as a letter, or as what may
// stand there; never a sign (box drawing, a fraction, math).
bool ReadsAsLetters(const VerdictCounts& counts, CodePageId page) {
  const auto letterSide = [](std::size_t n) {
    return n == static_cast<std::size_t>(Neighbour::Upper) ||
           n == static_cast<std::size_t>(Neighbour::Lower) ||
           n == static_cast<std::size_t>(Neighbour::High);
  };
  for (std::size_t b = 0; b < 128; ++b) {
    const CharacterClass kind = ClassTables[page][b + 0x80];
    // A no-break space or a soft hyphen, a quote or a dash, may stand inside a word.
    if (!HoldsHighByte(counts, b) || IsLetter(kind) || kind == CharacterClass::Space ||
        kind == CharacterClass::Punctuation) {
      continue;
    }
    for (std::size_t c = 0; c < ContextCount; ++c) {
      if (counts.contexts[b][c] > 0 && letterSide(c / NeighbourCount) &&
          letterSide(c % NeighbourCount)) {
        return false;
      }
    }
  }
  return true;
}

// Whether a page reads some high byte of the text as a C1 control, which no text holds: a
// declaration of it is not borne out ("iso-8859-1" over Windows quotes, read as U+0084).
bool ReadsControls(const VerdictCounts& counts, CodePageId page) {
  for (std::size_t b = 0; b < 128; ++b) {
    if (HoldsHighByte(counts, b) && ClassTables[page][b + 0x80] == CharacterClass::Control) {
      return true;
    }
  }
  return false;
}

// How far behind the best reading of the text's language a declared page may read it, in
// eighths of a nat: within it, the text cannot tell the two apart.
constexpr std::int64_t DeclaredGap = 24;

bool ReadsAsWell(const DocumentCounts& counts, const PageReadings& readings, CodePageId page,
                 const Verdict& verdict) {
  std::array<bool, CodePageCount> excluded{};
  for (CodePageId p = 0; p < CodePageCount; ++p) {
    excluded[p] = HasPage(readings.undefined, p);
  }
  const LanguageScores scores = WeighLanguages(counts.text.language, excluded);
  // As the text's language, and for English or German text as Lithuanian too: a rival that
  // reads its few accented words as Lithuanian ones ("Autorinės teisės" in an English page,
  // "Autorinës" as declared) is evidence the declaration does not outweigh.
  const auto own = static_cast<std::size_t>(verdict.language >= 0 ? verdict.language : Lithuanian);
  const bool western = own == English || own == German;
  for (const std::size_t language : {own, western ? std::size_t{Lithuanian} : own}) {
    std::int64_t best = std::numeric_limits<std::int64_t>::min();
    for (CodePageId p = 0; p < CodePageCount; ++p) {
      if (!excluded[p]) {
        best = std::max(best, scores.score[p][language]);
      }
    }
    if (scores.score[page][language] < best - DeclaredGap) {
      return false;
    }
  }
  return true;
}

// The declaration weighed against what the text says.
void Weigh(const DocumentCounts& counts, Verdict& verdict) {
  const Declaration& declared = counts.facts.declaration;
  if (declared.source == DeclarationSource::None) {
    return;
  }
  if (declared.charset.kind == DeclaredCharset::Kind::Utf8) {
    verdict.declarationFollowed =
        verdict.kind == VerdictKind::Utf8 || verdict.kind == VerdictKind::Ascii;
    return;
  }
  if (declared.charset.kind != DeclaredCharset::Kind::Page) {
    return;
  }
  const CodePageId page = declared.charset.page;
  const PageReadings readings = ReadingsOfBytes(counts.text.highBytes);
  const bool defined = !HasPage(readings.undefined, page) &&
                       (!ReadsControls(counts.text, page) ||
                        (verdict.kind == VerdictKind::CodePage && verdict.page >= 0 &&
                         ReadsControls(counts.text, static_cast<CodePageId>(verdict.page))));
  switch (verdict.kind) {
    case VerdictKind::Ascii:
      verdict.declarationFollowed = true;
      return;
    case VerdictKind::CodePage:
      // Pages that read every letter alike differ only where the text tells nothing.
      if (verdict.page >= 0 && defined &&
          (verdict.page == page ||
           !HasPage(readings.otherLetter[static_cast<std::size_t>(verdict.page)], page))) {
        verdict.page = page;
        verdict.declarationFollowed = true;
      }
      return;
    case VerdictKind::Unclear:
    case VerdictKind::TooShort:
    case VerdictKind::TooFewLetters:
    case VerdictKind::NoLetters: {
      if (!defined || !ReadsAsLetters(counts.text, page)) {
        return;
      }
      // The declared page must read the text as its language as well as the best reading
      // does; with no letters at all, the declaration alone tells.
      // Or the readings in the running differ from it only in signs, not in letters.
      const auto signsOnly = [&](int other) {
        return other < 0 || !HasPage(readings.otherLetter[page], static_cast<std::size_t>(other));
      };
      if (verdict.kind == VerdictKind::NoLetters ||
          (signsOnly(verdict.runnerUp) && signsOnly(verdict.rival)) ||
          ReadsAsWell(counts, readings, page, verdict)) {
        const unsigned confidence = verdict.runnerUp == page ? verdict.runnerUpConfidence : 0;
        verdict.kind = VerdictKind::CodePage;
        verdict.page = page;
        verdict.confidence = confidence;
        verdict.runnerUp = NoCodePage;
        verdict.runnerUpConfidence = 0;
        verdict.rival = NoCodePage;
        verdict.declarationFollowed = true;
      }
      return;
    }
    case VerdictKind::Utf8:
    case VerdictKind::Binary:
    case VerdictKind::Mojibake:
      return;
  }
}

// The high bytes of the whole input, markup too (bit b - 0x80).
std::array<std::uint64_t, 2> HighBytesOfInput(const DocumentCounts& counts) {
  if (!IsMarkup(counts.facts.kind)) {
    return counts.text.highBytes;
  }
  std::array<std::uint64_t, 2> held{};
  for (std::size_t b = 0; b < 128; ++b) {
    held[b >> 6U] |= (counts.raw.highCounts[b] != 0 ? std::uint64_t{1} : 0U) << (b & 63U);
  }
  return held;
}

// A page named beside another that reads every byte of the input as it does is no other
// reading: "readings differ" between them would say what is not so.
void DropReadingsAlike(const DocumentCounts& counts, Verdict& verdict) {
  const int named = verdict.kind == VerdictKind::CodePage ? verdict.page : verdict.runnerUp;
  int& other = verdict.kind == VerdictKind::CodePage ? verdict.runnerUp : verdict.rival;
  if (named < 0 || other < 0 || named == other) {
    return;
  }
  const PageReadings readings = ReadingsOfBytes(HighBytesOfInput(counts));
  if (HasPage(readings.same[static_cast<std::size_t>(named)], static_cast<std::size_t>(other))) {
    other = NoCodePage;
    if (verdict.kind == VerdictKind::CodePage) {
      verdict.runnerUpConfidence = 0;
    }
  }
}

}  // namespace

void FeedDocument(DocumentCounts& counts, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return;
  }
  if (!counts.decided) {
    if (counts.headSize == 0 && bytes.size() >= DocumentHeadSize) {
      Decide(counts, bytes.first(DocumentHeadSize));
      Count(counts, bytes);
      return;
    }
    const std::size_t kept = std::min(bytes.size(), DocumentHeadSize - counts.headSize);
    std::copy_n(bytes.begin(), kept, counts.head.begin() + static_cast<long>(counts.headSize));
    counts.headSize += kept;
    bytes = bytes.subspan(kept);
    if (counts.headSize < DocumentHeadSize) {
      return;
    }
    Decide(counts, counts.head);
    Count(counts, counts.head);
  }
  Count(counts, bytes);
}

void FinishDocument(DocumentCounts& counts) {
  if (counts.finished) {
    return;
  }
  counts.finished = true;
  if (!counts.decided) {
    const std::span<const std::uint8_t> head(counts.head.data(), counts.headSize);
    Decide(counts, head);
    Count(counts, head);
  }
  FinishVerdictCounts(counts.text);
  if (IsMarkup(counts.facts.kind)) {
    RawCounts& raw = counts.raw;
    VerdictCounts& text = counts.text;
    text.size = raw.size;
    text.nulBytes = raw.nulBytes;
    text.controlBytes = raw.controlBytes;
    text.utf8Valid = raw.utf8Valid && raw.utf8Due == 0;
    text.utf8Sequences = raw.utf8Sequences;
  }
}

void ResetDocument(DocumentCounts& counts) {
  ResetVerdictCounts(counts.text);
  counts.facts = {};
  counts.label = {};
  counts.decided = false;
  counts.finished = false;
  counts.markup = {};
  counts.raw = {};
  std::fill_n(counts.head.begin(), counts.headSize, std::uint8_t{0});
  counts.headSize = 0;
}

bool HoldsAnyHighByte(const DocumentCounts& counts) {
  if (counts.decided && IsMarkup(counts.facts.kind)) {
    return counts.raw.highBytes;
  }
  const bool head =
      std::any_of(counts.head.begin(), counts.head.begin() + static_cast<long>(counts.headSize),
                  [](std::uint8_t b) { return b >= 0x80; });
  return head || (counts.text.highBytes[0] | counts.text.highBytes[1]) != 0;
}

ByteHistogram HistogramOfDocument(const DocumentCounts& counts) {
  if (!IsMarkup(counts.facts.kind)) {
    return HistogramOf(counts.text);
  }
  ByteHistogram histogram;
  std::copy(counts.raw.highCounts.begin(), counts.raw.highCounts.end(),
            histogram.counts.begin() + 0x80);
  return histogram;
}

Verdict DecideDocument(const DocumentCounts& counts) {
  Verdict verdict = DecideVerdict(counts.text);
  if (IsMarkup(counts.facts.kind) && verdict.kind == VerdictKind::Ascii && counts.raw.highBytes) {
    // High bytes only in the markup (a URL, a class, a comment): not ASCII, and no letter a
    // reader sees tells the page. UTF-8 there is still UTF-8.
    verdict.kind = counts.text.utf8Valid && counts.text.utf8Sequences > 0 ? VerdictKind::Utf8
                                                                          : VerdictKind::NoLetters;
    verdict.confidence = verdict.kind == VerdictKind::Utf8 ? 100 : 0;
  }
  verdict.document = counts.facts;
  verdict.declaredLabel = counts.label;
  Weigh(counts, verdict);
  DropReadingsAlike(counts, verdict);
  return verdict;
}

}  // namespace korvane::core
