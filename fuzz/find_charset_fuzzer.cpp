// Charset lookup on arbitrary bytes, against a lookup by words: the name, split at each blank,
// must equal a run of whole words of an alias list, word for word with ASCII letters compared
// without case; the entry found is the first such list, and a miss means no list has such a run.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "charset/charset_registry.h"
#include "charset/find_charset.h"
#include "fuzz_check.h"

namespace {

// Every piece between blanks, the empty ones too: "a  b " gives "a", "", "b", "".
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      words.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return words;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool SameWord(std::string_view typed, std::string_view alias) {
  if (typed.size() != alias.size()) {
    return false;
  }
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char a = typed[i];
    const char b = alias[i];
    if (a != b && !(IsAsciiLetter(a) && IsAsciiLetter(b) && (a | 0x20) == (b | 0x20))) {
      return false;
    }
  }
  return true;
}

bool HoldsRun(std::string_view aliasList, const std::vector<std::string_view>& name) {
  const std::vector<std::string_view> aliases = Words(aliasList);
  for (std::size_t first = 0; first + name.size() <= aliases.size(); ++first) {
    bool all = true;
    for (std::size_t k = 0; k < name.size() && all; ++k) {
      all = SameWord(name[k], aliases[first + k]);
    }
    if (all) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> words = Words(name);
  int holders = 0;
  for (const korvane::core::CharsetEntry& entry : korvane::core::CharsetRegistry) {
    holders += HoldsRun(entry.aliasList, words) ? 1 : 0;
  }
  Require(holders <= 1, "no name is found in two alias lists");

  for (const bool asciiAllowed : {false, true}) {
    const auto found = korvane::core::FindCharset(name, asciiAllowed);
    const std::size_t first =
        asciiAllowed ? korvane::core::AsciiCharset : korvane::core::FirstEightBitCharset;
    std::size_t expected = korvane::core::CharsetCount;
    for (std::size_t id = first;
         id < korvane::core::CharsetCount && expected == korvane::core::CharsetCount; ++id) {
      if (HoldsRun(korvane::core::CharsetRegistry[id].aliasList, words)) {
        expected = id;
      }
    }
    if (expected == korvane::core::CharsetCount) {
      Require(!found.has_value(), "a name that is no run of alias words is not found");
    } else {
      Require(found.has_value(), "a run of alias words is found");
      Require(*found == expected, "the entry found is the first whose aliases hold the run");
    }
    Require(asciiAllowed || found != korvane::core::AsciiCharset,
            "ASCII is found only when allowed");
  }
  return 0;
}
