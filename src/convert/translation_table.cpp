#include "convert/translation_table.h"

namespace vrk {

void TranslateBytes(const TranslationTable& table, std::span<unsigned char> bytes) {
  for (unsigned char& b : bytes) {
    b = table[b];
  }
}

}  // namespace vrk
