// Charset lookup on arbitrary bytes: a found entry is the first one whose blank-framed,
// upper-cased alias list holds the blank-framed, upper-cased name; a miss means no list holds it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/charset/charset_registry.h"
#include "core/charset/find_charset.h"
#include "fuzz_check.h"

namespace {

// Upper-cases a to z by hand, independently of the program's own folding.
std::string Framed(std::string_view text) {
  std::string framed = " ";
  for (const char c : text) {
    framed += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  framed += ' ';
  return framed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vrk_fuzz::Require;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string key = Framed(name);
  int holders = 0;
  for (const vrk::CharsetEntry& entry : vrk::CharsetRegistry) {
    holders += Framed(entry.aliasList).find(key) != std::string::npos ? 1 : 0;
  }
  Require(holders <= 1, "no name is found in two alias lists");

  for (const bool asciiAllowed : {false, true}) {
    const auto found = vrk::FindCharset(name, asciiAllowed);
    const std::size_t first = asciiAllowed ? vrk::AsciiCharset : vrk::FirstEightBitCharset;
    std::size_t expected = vrk::CharsetCount;
    for (std::size_t id = first; id < vrk::CharsetCount && expected == vrk::CharsetCount; ++id) {
      if (Framed(vrk::CharsetRegistry[id].aliasList).find(key) != std::string::npos) {
        expected = id;
      }
    }
    if (expected == vrk::CharsetCount) {
      Require(!found.has_value(), "a name in no alias list is not found");
    } else {
      Require(found.has_value(), "a name in an alias list is found");
      Require(*found == expected, "the entry found is the one whose alias list holds the name");
    }
    Require(asciiAllowed || found != vrk::AsciiCharset, "ASCII is found only when allowed");
  }
  return 0;
}
