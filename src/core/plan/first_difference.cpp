/*
 * Finds the first byte that two code pages read as different characters, looking only at the first
 * DifferenceWindow bytes, and widens it to the word around it.
 */
#include "plan/first_difference.h"

#include <algorithm>

namespace korvane::core {
namespace {

constexpr std::uint32_t Replacement = 0xFFFD;

// A byte undefined in both pages reads as U+FFFD in both, so it is no difference.
std::uint32_t Read(CodePageId page, std::uint8_t byte) {
  const std::uint32_t c = CodePageCharacter(page, byte);
  return c == UndefinedCharacter ? Replacement : c;
}

bool IsSpaceOrPunctuation(std::uint32_t c) {
  return c <= 0x20 || c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' ||
         c == '(' || c == ')' || c == '"' || c == '\'';
}

}  // namespace

ByteRange FirstDifference(std::span<const std::uint8_t> bytes, CodePageId first,
                          CodePageId second) {
  bytes = bytes.first(std::min(bytes.size(), DifferenceWindow));
  const auto differs = [&](std::size_t i) {
    return Read(first, bytes[i]) != Read(second, bytes[i]);
  };
  const auto edge = [&](std::size_t i) {
    return IsSpaceOrPunctuation(Read(first, bytes[i])) ||
           IsSpaceOrPunctuation(Read(second, bytes[i]));
  };
  std::size_t at = 0;
  while (at < bytes.size() && !differs(at)) {
    ++at;
  }
  // No difference gives an empty range at the window's end.
  if (at == bytes.size()) {
    return {at, at};
  }
  std::size_t start = at;
  while (start > 0 && !edge(start - 1)) {
    --start;
  }
  // Starting at at + 1 keeps the differing byte in the range even when the walk back, which has no
  // limit of its own, has used up DifferenceWordLimit.
  std::size_t end = at + 1;
  while (end < bytes.size() && !edge(end) && end - start < DifferenceWordLimit) {
    ++end;
  }
  return {start, end};
}

}  // namespace korvane::core
