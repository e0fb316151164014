// Translation of the 18 letter codes between registry entries through the C API.
#include <algorithm>
#include <span>

#include "convert/translation_table.h"
#include "korvane/korvane.h"

namespace {

constexpr korvane::core::TranslationTable Identity = korvane::core::BuildTranslation(1, 1);

}  // namespace

extern "C" {

korvane_status korvane_entry_table(int source_entry, int target_entry, unsigned char table[256]) {
  if (table == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const int count = static_cast<int>(korvane::core::CharsetCount);
  if (source_entry < static_cast<int>(korvane::core::FirstEightBitCharset) ||
      source_entry >= count || target_entry < 0 || target_entry >= count) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  const korvane::core::TranslationTable built =
      korvane::core::BuildTranslation(static_cast<korvane::core::CharsetId>(source_entry),
                                      static_cast<korvane::core::CharsetId>(target_entry));
  std::copy(built.begin(), built.end(), table);
  return KORVANE_OK;
}

korvane_status korvane_entry_translate(const unsigned char table[256], void* data, size_t size) {
  if (table == nullptr || (data == nullptr && size > 0)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  if (size == 0) {
    return KORVANE_OK;
  }
  korvane::core::TranslationTable copy{};
  std::copy_n(table, copy.size(), copy.begin());
  const std::span<unsigned char> bytes(static_cast<unsigned char*>(data), size);
  // The fast path steps over ASCII, so it is right only for tables that keep ASCII; any other
  // table a caller built takes the plain loop.
  if (std::equal(copy.begin(), copy.begin() + 0x80, Identity.begin())) {
    korvane::core::TranslateBytes(copy, bytes);
    return KORVANE_OK;
  }
  for (unsigned char& byte : bytes) {
    byte = copy[byte];
  }
  return KORVANE_OK;
}
}
