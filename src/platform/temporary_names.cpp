// The temporary's name, the same on every host, so a later run can tell its own leftovers.
#include <cstdint>
#include <string>
#include <string_view>

#include "replace_file.h"

namespace korvane::platform {
namespace {

// A folder entry holds at most 255 bytes (NAME_MAX; Windows counts UTF-16 units, at most the
// same number of bytes here).
constexpr std::size_t kNameMax = 255;

bool IsRandomCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where a cut may fall: not inside a UTF-8 character.
std::size_t CutAt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return text.size();
  }
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
    --cut;
  }
  return cut;
}

}  // namespace

std::string TemporaryName(std::string_view base, std::string_view random) {
  const std::size_t room = kNameMax - 1 - kTemporaryMark.size() - kTemporaryRandom;
  std::string name = ".";
  name += base.substr(0, CutAt(base, room));
  name += kTemporaryMark;
  name += random.substr(0, kTemporaryRandom);
  return name;
}

std::string TemporaryRandomPart(std::uint64_t seed) {
  constexpr std::string_view kAlphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  z ^= z >> 31U;
  std::string random(kTemporaryRandom, '0');
  for (char& c : random) {
    c = kAlphabet[static_cast<std::size_t>(z % kAlphabet.size())];
    z /= kAlphabet.size();
  }
  return random;
}

bool IsTemporaryName(std::string_view name) {
  const std::size_t least = 1 + kTemporaryMark.size() + kTemporaryRandom;
  if (name.size() < least || name.front() != '.') {
    return false;
  }
  const std::string_view random = name.substr(name.size() - kTemporaryRandom);
  for (const char c : random) {
    if (!IsRandomCharacter(c)) {
      return false;
    }
  }
  return name.substr(name.size() - kTemporaryRandom - kTemporaryMark.size(),
                     kTemporaryMark.size()) == kTemporaryMark;
}

}  // namespace korvane::platform
