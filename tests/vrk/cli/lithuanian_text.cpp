/*
 * Builds the tests' input bytes and expected output from the header's tables. Encode and Converted
 * pair letters by their shared table position, so the rows must keep one order. Charset arguments
 * are direct indexes and must lie in 0 to 5.
 */
#include "lithuanian_text.h"

#include <stdexcept>

namespace korvane_test {

std::string Encode(std::string_view utf8, int charset) {
  const auto& codes = kLetterCodes[static_cast<std::size_t>(charset)];
  std::string bytes;
  std::size_t at = 0;
  while (at < utf8.size()) {
    bool letter = false;
    for (std::size_t j = 0; j < kLetters.size(); ++j) {
      if (utf8.substr(at).starts_with(kLetters[j])) {
        bytes.push_back(static_cast<char>(codes[j]));
        at += kLetters[j].size();
        letter = true;
        break;
      }
    }
    if (!letter) {
      // A lead byte left unmatched has no code in the table, while ASCII passes through unchanged.
      if (static_cast<unsigned char>(utf8[at]) >= 0x80) {
        throw std::invalid_argument("fixture text has a character that is no national letter");
      }
      bytes.push_back(utf8[at]);
      ++at;
    }
  }
  return bytes;
}

std::string Converted(std::string_view bytes, int from, int to) {
  const auto& from_codes = kLetterCodes[static_cast<std::size_t>(from)];
  const auto& to_codes = kLetterCodes[static_cast<std::size_t>(to)];
  std::string out(bytes);
  for (char& c : out) {
    for (std::size_t j = 0; j < from_codes.size(); ++j) {
      if (static_cast<unsigned char>(c) == from_codes[j]) {
        c = static_cast<char>(to_codes[j]);
        // Stops a new code from being matched again: from 775 to Latin-7, Š goes 0xBE to 0xD0,
        // which is ą in 775 and would go on to 0xE0.
        break;
      }
    }
  }
  return out;
}

std::string Header(int from, int to) {
  return std::string(kDisplayNames[static_cast<std::size_t>(from)]) + " -> " +
         std::string(kDisplayNames[static_cast<std::size_t>(to)]) + ":\r\n";
}

std::string Byte(unsigned code) {
  const char byte = static_cast<char>(code);
  // The explicit length keeps code 0 as a one-byte string.
  return {&byte, 1};
}

}  // namespace korvane_test
