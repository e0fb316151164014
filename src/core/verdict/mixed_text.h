// Texts in one language holding words of another: a page of English with Lithuanian words in its
// menus and captions ("Aukštyn", "Į pradžią"), or English with French loan words. Its letters above
// 0x7F belong to none of the pages' readings of the text's own language, so the language of the
// text cannot tell the pages apart; the words that hold them can, when one page reads each of them
// as Lithuanian and the others make letters no Lithuanian word has ("Aukðtyn", "Á pradþià" in
// Windows-1252).
#pragma once

#include <array>
#include <optional>

#include "codepage/code_pages.h"
#include "language/language.h"
#include "verdict/page_readings.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {

// The Lithuanian letters (both cases alike) a word of a few must show, and how much better, in
// eighths of a nat, the page reading them as Lithuanian must read than any page reading them as
// other letters.
inline constexpr std::size_t MinimumDistinctLetters = 3;
inline constexpr std::int64_t LithuanianWordsMargin = 32;

// The verdict for the member page whose reading makes Lithuanian words of the high bytes of a
// text that otherwise reads best as another language, or nothing when no page does, or more than
// one reads them as different Lithuanian letters. Of the high bytes only those it reads otherwise
// than the page reading the text best as that language are weighed.
std::optional<Verdict> LithuanianWordsVerdict(const VerdictCounts& counts,
                                              const LanguageScores& scores,
                                              const PageReadings& readings,
                                              const std::array<bool, CodePageCount>& excluded,
                                              LanguageId language);

// Accented letters in English text ("café", "façade", "naïve"): the verdict for the
// Western page that reads each of them as a letter of the Latin-1 range in a word's shape (no
// capital after a small letter, no sign or control inside a word), when every page reading them
// otherwise breaks a word so or makes letters of other alphabets ("cafÚ", "faēade", "naďve"),
// and no member page reads them as Lithuanian words; an unclear verdict naming the two where
// one does, or another page reads them as other letters in words' shapes. Where a Western page
// reads them as quotes and dashes in their places only („Sluoksnis“), the verdict for it when
// every other reading breaks a word. Nothing otherwise.
std::optional<Verdict> WesternWordsVerdict(const VerdictCounts& counts,
                                           const LanguageScores& scores,
                                           const PageReadings& readings,
                                           const std::array<bool, CodePageCount>& excluded,
                                           LanguageId language);

}  // namespace korvane::core
