/*
 * Replaces bytes in place by table lookup at the positions ForEachHighByte reports. Both public
 * functions share one template, so they differ only in how the scan is done.
 */
#include "convert/translation_table.h"

#include "charset/high_bytes.h"

namespace vrk {
namespace {

template <bool Vector>
void TranslateHighBytes(const TranslationTable& table, std::span<unsigned char> bytes) {
  ForEachHighByte<Vector>(bytes, [&](std::size_t i) { bytes[i] = table[bytes[i]]; });
}

}  // namespace

void TranslateBytes(const TranslationTable& table, std::span<unsigned char> bytes) {
  TranslateHighBytes<HighScanIsVector>(table, bytes);
}

void TranslateBytesPortable(const TranslationTable& table, std::span<unsigned char> bytes) {
  TranslateHighBytes<false>(table, bytes);
}

}  // namespace vrk
