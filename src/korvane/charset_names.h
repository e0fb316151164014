// The charset names korvane takes after --to and --from: utf-8, the member code pages under
// their own, iconv's and Python's spellings, and the registry entries `vrk` knows (whose member
// then comes from the verdict), all case-blind.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/korvane.h"
#include "records.h"

namespace korvane::cli {

enum class CharsetKind { Auto, Utf8, Codepage, Entry };

struct CharsetName {
  CharsetKind kind = CharsetKind::Auto;
  int value = -1;  // a korvane_codepage, or a registry entry (1 to 5)
};

// What a typed name denotes; "auto" only where autoAllowed.
std::optional<CharsetName> FindCharsetName(std::string_view name, bool autoAllowed);

// The name printed for a code page ("cp775") or "utf-8" for -1.
std::string_view CodepageName(int codepage);

// The name the report gives an entry ("772/774/775").
std::string_view EntryName(int entry);

// An entry's letters as UTF-8, in the order of the report's letter columns.
std::array<std::string_view, KORVANE_LETTER_COUNT> EntryLetters(int entry);

// What `korvane charsets` lists: each code page (UTF-8 first) with its iconv and Python names
// and its entry.
std::vector<CharsetRecord> CharsetRecords();

}  // namespace korvane::cli
