// Decoding arbitrary bytes from any code page: with substitution the output is valid UTF-8 with
// one U+FFFD per undefined byte, and two pieces cut anywhere give the same bytes; without it,
// decoding stops exactly at the first undefined byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_converter.h"
#include "korvane/korvane.h"

namespace {

// Decodes one input three times and compares the results: in one call, in two pieces, and without
// substitution. The first two input bytes choose the code page and the cut, and the rest is the
// text. The undefined bytes are counted beforehand through Defined, so the substitution count and
// the strict stopping point have an expected value that does not come from the converter.
// IsValidUtf8 accepts sequences of one to three bytes and refuses the leads 0xC0 and 0xC1, which
// could only spell codes below 0x80.
bool IsValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                                                             : 0;
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0U) != 0x80U) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  if (size < 2) {
    return 0;
  }
  const int page = data[0] % korvane_codepage_count();
  // The remainder runs from 0 to inSize, so either piece may be empty: a size of 5 leaves 3 text
  // bytes and cuts at 0 to 3.
  const std::size_t cut = data[1] % (size - 1);
  const std::uint8_t* const in = data + 2;
  const std::size_t inSize = size - 2;
  std::size_t undefined = 0;
  // Stays at inSize when every byte is defined; otherwise the loop sets it once, at the first
  // undefined byte.
  std::size_t firstUndefined = inSize;
  for (std::size_t i = 0; i < inSize; ++i) {
    if (!korvane_fuzz::Defined(page, in[i])) {
      firstUndefined = undefined == 0 ? i : firstUndefined;
      ++undefined;
    }
  }

  const korvane_fuzz::Converter stream(page, KORVANE_UTF8, KORVANE_SUBSTITUTE);
  std::string whole(KORVANE_CONVERT_BOUND(inSize), '\0');
  std::size_t consumed = 0;
  std::size_t produced = 0;
  Require(korvane_convert(stream.get(), in, inSize, &consumed, whole.data(), whole.size(),
                          &produced, KORVANE_FLUSH) == KORVANE_OK,
          "the bound always suffices");
  whole.resize(produced);
  std::uint64_t substitutions = 0;
  korvane_converter_substitutions(stream.get(), &substitutions);
  Require(consumed == inSize, "all input consumed");
  Require(IsValidUtf8(whole), "the output is valid UTF-8");
  Require(substitutions == undefined, "one substitution per undefined byte");

  const korvane_fuzz::Converter split(page, KORVANE_UTF8, KORVANE_SUBSTITUTE);
  std::string pieces;
  for (const auto& [from, n] : {std::pair{in, cut}, std::pair{in + cut, inSize - cut}}) {
    std::string out(KORVANE_CONVERT_BOUND(n), '\0');
    // No flush here, because the cut is not the end of the stream. The status is not looked at: a
    // piece that fell short would show in the comparison with the whole.
    korvane_convert(split.get(), from, n, &consumed, out.data(), out.size(), &produced, 0);
    pieces.append(out.data(), produced);
  }
  Require(pieces == whole, "two pieces decode as the whole");

  const korvane_fuzz::Converter strict(page, KORVANE_UTF8, 0);
  std::string out(KORVANE_CONVERT_BOUND(inSize), '\0');
  const korvane_status status = korvane_convert(strict.get(), in, inSize, &consumed, out.data(),
                                                out.size(), &produced, KORVANE_FLUSH);
  if (undefined == 0) {
    Require(status == KORVANE_OK && std::string(out.data(), produced) == whole, "strict agrees");
  } else {
    // For a defined, an undefined and a defined byte, consumed and offset must both be 1 and value
    // the middle byte: the offending byte is reported but not consumed.
    std::uint64_t offset = 0;
    std::uint32_t value = 0;
    korvane_converter_error(strict.get(), nullptr, &offset, &value);
    Require(status == KORVANE_ERROR_UNDEFINED_BYTE && consumed == firstUndefined &&
                offset == firstUndefined && value == in[firstUndefined],
            "strict stops at the first undefined byte");
  }
  return 0;
}
