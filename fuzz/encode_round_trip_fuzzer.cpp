// Every defined byte of a code page survives decoding then encoding: arbitrary bytes (undefined
// ones dropped) decoded to UTF-8 and encoded back in pieces cut anywhere give the bytes again.
// Encoding arbitrary bytes taken as UTF-8 never reads or writes out of bounds and always ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_converter.h"
#include "korvane/korvane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  if (size < 2) {
    return 0;
  }
  const int page = data[0] % korvane_codepage_count();
  std::string original;
  for (std::size_t i = 2; i < size; ++i) {
    if (korvane_fuzz::Defined(page, data[i])) {
      original += static_cast<char>(data[i]);
    }
  }
  const korvane_fuzz::Converter stream(page, KORVANE_UTF8, 0);
  std::string utf8(KORVANE_CONVERT_BOUND(original.size()), '\0');
  std::size_t consumed = 0;
  std::size_t produced = 0;
  Require(korvane_convert(stream.get(), original.data(), original.size(), &consumed, utf8.data(),
                          utf8.size(), &produced, KORVANE_FLUSH) == KORVANE_OK,
          "defined bytes decode");
  utf8.resize(produced);

  const std::size_t cut = utf8.empty() ? 0 : data[1] % (utf8.size() + 1);
  const korvane_fuzz::Converter back(KORVANE_UTF8, page, 0);
  std::string encoded;
  for (const auto& [from, n] :
       {std::pair{utf8.data(), cut}, std::pair{utf8.data() + cut, utf8.size() - cut}}) {
    std::string out(KORVANE_CONVERT_BOUND(n), '\0');
    Require(korvane_convert(back.get(), from, n, &consumed, out.data(), out.size(), &produced, 0) ==
                    KORVANE_OK &&
                consumed == n,
            "its own UTF-8 encodes");
    encoded.append(out.data(), produced);
  }
  Require(korvane_convert(back.get(), nullptr, 0, nullptr, nullptr, 0, nullptr, KORVANE_FLUSH) ==
              KORVANE_OK,
          "nothing left pending");
  Require(encoded == original, "decode then encode gives the bytes back");

  // The raw input as UTF-8: whatever the status, the counts stay within the buffers.
  const korvane_fuzz::Converter raw(KORVANE_UTF8, page, KORVANE_SUBSTITUTE);
  std::string out(KORVANE_CONVERT_BOUND(size), '\0');
  const korvane_status status =
      korvane_convert(raw.get(), data, size, &consumed, out.data(), out.size(), &produced, 0);
  Require(consumed <= size && produced <= out.size() && produced <= consumed,
          "encoding stays within its buffers");
  Require(status == KORVANE_OK || status == KORVANE_ERROR_INVALID_UTF8, "only bad UTF-8 stops it");
  return 0;
}
