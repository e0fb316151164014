/*
 * Upper-cases a copy character by character, so the length stays the same.
 */
#include "charset/upper_ascii.h"

namespace korvane::core {

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = UpperAscii(c);
  }
  return result;
}

}  // namespace korvane::core
