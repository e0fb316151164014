// Translation by table lookup that costs the same whatever the text: each byte's low four bits
// index a 16-entry row of the table (one shuffle instruction), the row picked by its high four
// bits. Only rows of 0x80 and above that change a byte are looked at.
#pragma once

#include <span>

#include "convert/translation_table.h"

namespace korvane::core {

// Defined only for x86; the caller checks VectorLevelAvailable first.
void TranslateBytesSsse3(const TranslationTable& table, std::span<unsigned char> bytes);
void TranslateBytesAvx2(const TranslationTable& table, std::span<unsigned char> bytes);

}  // namespace korvane::core
