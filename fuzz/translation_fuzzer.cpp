// Translation over arbitrary bytes and any pair of charsets: the length stays, only the source's
// letter codes change and each becomes the same letter of the target, the same charset on both
// sides changes nothing, ASCII as the target leaves no source letter at 0x80 or above, and the
// portable path and every vector level give the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "charset/charset_registry.h"
#include "convert/translation_table.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  if (size < 3) {
    return 0;
  }
  const auto source = static_cast<korvane::core::CharsetId>(1 + data[0] % 5);
  const auto target = static_cast<korvane::core::CharsetId>(data[1] % korvane::core::CharsetCount);
  const std::vector<unsigned char> original(data + 3, data + size);
  // Translating from an arbitrary offset on, so that no alignment of the block is special.
  const std::size_t start = original.empty() ? 0 : data[2] % (original.size() + 1);

  const korvane::core::TranslationTable table = korvane::core::BuildTranslation(source, target);
  std::vector<unsigned char> bytes = original;
  korvane::core::TranslateBytes(table, std::span<unsigned char>(bytes).subspan(start));

  Require(bytes.size() == original.size(), "the length stays");
  std::vector<unsigned char> portable = original;
  korvane::core::TranslateBytesPortable(table, std::span<unsigned char>(portable).subspan(start));
  Require(portable == bytes, "the portable path translates as the vector path does");
  for (const korvane::core::VectorLevel level : korvane::core::VectorLevels) {
    if (korvane::core::VectorLevelAvailable(level)) {
      std::vector<unsigned char> at = original;
      korvane::core::TranslateBytesAt(level, table, std::span<unsigned char>(at).subspan(start));
      Require(at == bytes, "every vector level translates as the best one does");
    }
  }
  const korvane::core::LetterRow& from = korvane::core::CharsetRegistry[source].letterRow;
  const korvane::core::LetterRow& to = korvane::core::CharsetRegistry[target].letterRow;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::size_t letter = korvane::core::LetterCount;
    for (std::size_t j = 0; j < korvane::core::LetterCount; ++j) {
      letter = from[j] == original[i] ? j : letter;
    }
    if (i < start || letter == korvane::core::LetterCount) {
      Require(bytes[i] == original[i], "a byte that is no source letter stays");
      continue;
    }
    Require(bytes[i] == to[letter], "a source letter becomes the same letter of the target");
    Require(target != korvane::core::AsciiCharset || bytes[i] < 0x80,
            "ASCII leaves no source letter high");
  }
  if (source == target) {
    Require(bytes == original, "the same charset on both sides changes nothing");
  }
  return 0;
}
