#include "core/charset/upper_ascii.h"

namespace vrk {

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = UpperAscii(c);
  }
  return result;
}

}  // namespace vrk
