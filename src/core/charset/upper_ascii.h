// ASCII-only case folding: the tool's names and paths compare without regard to a-z case,
// and no other byte is ever changed.
#pragma once

#include <string>
#include <string_view>

namespace korvane::core {

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text);

}  // namespace korvane::core
