// Decoding arbitrary bytes from any code page: with substitution the output is valid UTF-8 with
// one U+FFFD per undefined byte, and two pieces cut anywhere give the same bytes; without it,
// decoding stops exactly at the first undefined byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "korvane/korvane.h"

namespace {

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
  const int page = data[0] % KORVANE_CODEPAGE_COUNT;
  const std::size_t cut = data[1] % (size - 1);
  const std::uint8_t* const in = data + 2;
  const std::size_t inSize = size - 2;
  std::size_t undefined = 0;
  std::size_t firstUndefined = inSize;
  for (std::size_t i = 0; i < inSize; ++i) {
    if (korvane_codepage_unicode(page, in[i]) == KORVANE_UNDEFINED) {
      firstUndefined = undefined == 0 ? i : firstUndefined;
      ++undefined;
    }
  }

  korvane_stream stream;
  Require(korvane_stream_init(&stream, page, KORVANE_SUBSTITUTE) == KORVANE_OK, "init");
  std::string whole(KORVANE_DECODE_BOUND(inSize), '\0');
  std::size_t consumed = 0;
  std::size_t produced = 0;
  Require(korvane_decode(&stream, in, inSize, &consumed, whole.data(), whole.size(), &produced) ==
              KORVANE_OK,
          "the bound always suffices");
  whole.resize(produced);
  Require(consumed == inSize && stream.offset == inSize, "all input consumed");
  Require(IsValidUtf8(whole), "the output is valid UTF-8");
  Require(stream.substitutions == undefined, "one substitution per undefined byte");

  korvane_stream split;
  korvane_stream_init(&split, page, KORVANE_SUBSTITUTE);
  std::string pieces;
  for (const auto& [from, n] : {std::pair{in, cut}, std::pair{in + cut, inSize - cut}}) {
    std::string out(KORVANE_DECODE_BOUND(n), '\0');
    korvane_decode(&split, from, n, &consumed, out.data(), out.size(), &produced);
    pieces.append(out.data(), produced);
  }
  Require(pieces == whole, "two pieces decode as the whole");

  korvane_stream strict;
  korvane_stream_init(&strict, page, 0);
  std::string out(KORVANE_DECODE_BOUND(inSize), '\0');
  const korvane_status status =
      korvane_decode(&strict, in, inSize, &consumed, out.data(), out.size(), &produced);
  if (undefined == 0) {
    Require(status == KORVANE_OK && std::string(out.data(), produced) == whole, "strict agrees");
  } else {
    Require(status == KORVANE_ERROR_NO_MAPPING && consumed == firstUndefined &&
                strict.error_offset == firstUndefined && strict.error_value == in[firstUndefined],
            "strict stops at the first undefined byte");
  }
  return 0;
}
