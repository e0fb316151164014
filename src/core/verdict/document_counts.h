// The verdict's counts for a document read as a person reads it. The kind of document is told from
// its first bytes (document/declaration.h); for a web page or an XML document the letter counts
// are fed only what a reader sees of it (document/markup_text.h), while what makes an input
// binary, UTF-8 or long is still judged on every byte. Plain text goes to the counts as it comes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "document/declaration.h"
#include "document/markup_text.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {

// The first bytes held back until the kind of document is known: the browsers' prescan window
// and room for a mail message's header.
inline constexpr std::size_t DocumentHeadSize = 2048;

// What every byte of a markup document tells, tags and all.
struct RawCounts {
  std::uint64_t size = 0;
  std::uint64_t nulBytes = 0;
  std::uint64_t controlBytes = 0;
  std::uint64_t utf8Sequences = 0;
  std::uint8_t utf8Due = 0;
  std::uint8_t utf8Lead = 0;
  bool utf8Valid = true;
  bool afterHigh = false;
  bool highBytes = false;
  std::array<std::uint64_t, 128> highCounts{};  // [b - 0x80], for the report of every byte
  bool operator==(const RawCounts&) const = default;
};

struct DocumentCounts {
  VerdictCounts text;  // for markup, of the readable text only (after finishing: raw facts too)
  DocumentFacts facts;
  std::array<char, 32> label{};  // the declaration's label as written, cut to fit, NUL-ended
  bool decided = false;          // the kind is known
  bool finished = false;
  MarkupText markup;
  RawCounts raw;
  std::array<std::uint8_t, DocumentHeadSize> head{};
  std::size_t headSize = 0;
};

void FeedDocument(DocumentCounts& counts, std::span<const std::uint8_t> bytes);
// Ends the input; finishing again changes nothing.
void FinishDocument(DocumentCounts& counts);
void ResetDocument(DocumentCounts& counts);

// Whether any byte of the input so far is 0x80 or above (in markup too).
bool HoldsAnyHighByte(const DocumentCounts& counts);

// The high bytes of every byte fed, markup too, as the classic report counts them.
ByteHistogram HistogramOfDocument(const DocumentCounts& counts);

// The verdict on finished counts, the declaration weighed.
Verdict DecideDocument(const DocumentCounts& counts);

}  // namespace korvane::core
