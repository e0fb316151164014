#include "charset/find_charset.h"

#include <string>

#include "charset/upper_ascii.h"

namespace korvane::core {
namespace {

// The text between single blanks, upper-cased: whole words then match as substrings.
std::string BlankFramed(std::string_view text) {
  std::string framed(1, ' ');
  framed += UpperAscii(text);
  framed += ' ';
  return framed;
}

}  // namespace

std::optional<CharsetId> FindCharset(std::string_view name, bool asciiAllowed) {
  const std::string key = BlankFramed(name);
  const CharsetId first = asciiAllowed ? AsciiCharset : FirstEightBitCharset;
  for (CharsetId id = first; id < CharsetCount; ++id) {
    if (BlankFramed(CharsetRegistry[id].aliasList).find(key) != std::string::npos) {
      return id;
    }
  }
  return std::nullopt;
}

}  // namespace korvane::core
