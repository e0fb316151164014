/*
 * Escapes a name byte by byte so that it stays on one line. Bytes from 0x80 up pass unchanged,
 * which keeps UTF-8 sequences whole.
 */
#include "shown_name.h"

#include <array>

namespace korvane::cli {

std::string ShownName(std::string_view name) {
  constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
#ifdef _WIN32
  constexpr bool kEscapeBackslash = false;  // the separator; no name holds one
#else
  constexpr bool kEscapeBackslash = true;
#endif
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    // Where char is signed, a byte such as 0xC4 would be negative and pass for a control character
    // below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\\' && kEscapeBackslash) {
      shown += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4U];
      shown += kHex[byte & 0xFU];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace korvane::cli
