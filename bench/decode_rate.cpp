// The native library's decoding rate, measured in the process as bench/wasm_decode.mjs measures
// the WebAssembly build's: a file read into memory, decoded to UTF-8 in pieces of 1 MiB into one
// reused buffer, the output thrown away; five times over, the median printed. With --whole, as a
// one-shot call returns it: each pass decodes into new memory of the input's bound, as the npm
// package's convert() gives a new array (bench/wasm_decode.mjs --whole); with --detect too, each
// pass first takes the verdict on the whole input, as convert() does when no charset is named.
// korvane_decode_rate [--whole [--detect]] CODEPAGE FILE
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "korvane/korvane.h"

int main(int argc, char** argv) {
  const bool whole = argc >= 4 && std::string_view(argv[1]) == "--whole";
  if (whole) {
    --argc;
    ++argv;
  }
  const bool detect = whole && argc == 4 && std::string_view(argv[1]) == "--detect";
  if (detect) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    (void)std::fprintf(stderr, "usage: korvane_decode_rate [--whole [--detect]] CODEPAGE FILE\n");
    return 2;
  }
  int page = -1;
  korvane_converter* converter = nullptr;
  if (korvane_codepage_find(argv[1], std::strlen(argv[1]), 0, &page) != KORVANE_OK ||
      korvane_converter_create(page, KORVANE_UTF8, 0, &converter) != KORVANE_OK) {
    (void)std::fprintf(stderr, "korvane_decode_rate: unknown code page %s\n", argv[1]);
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<char> input{std::istreambuf_iterator<char>(file), {}};
  constexpr std::size_t Piece = std::size_t{1} << 20U;
  std::vector<char> out(KORVANE_CONVERT_BOUND(Piece));
  std::size_t produced = 0;
  std::array<double, 5> rates{};
  for (double& rate : rates) {
    produced = 0;
    const auto started = std::chrono::steady_clock::now();
    korvane_verdict verdict = KORVANE_VERDICT_INIT;
    if (detect && (korvane_detect(input.data(), input.size(), 0, &verdict) != KORVANE_OK ||
                   verdict.codepage != page)) {
      (void)std::fprintf(stderr, "korvane_decode_rate: the verdict is not %s\n", argv[1]);
      return 1;
    }
    const std::size_t bound = KORVANE_CONVERT_BOUND(input.size());
    const std::unique_ptr<char[]> all(whole ? new char[bound] : nullptr);
    for (std::size_t at = 0; at < input.size(); at += Piece) {
      const std::size_t size = std::min(Piece, input.size() - at);
      std::size_t piece = 0;
      char* const to = whole ? all.get() + produced : out.data();
      const std::size_t room = whole ? bound - produced : out.size();
      if (korvane_convert(converter, input.data() + at, size, nullptr, to, room, &piece, 0) !=
          KORVANE_OK) {
        (void)std::fprintf(stderr, "korvane_decode_rate: cannot decode at byte %zu\n", at);
        return 1;
      }
      produced += piece;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    rate = static_cast<double>(input.size()) / (1 << 20) / seconds.count();
  }
  korvane_converter_free(converter);
  std::sort(rates.begin(), rates.end());
  (void)std::printf("%.0f MiB/s in, %zu bytes of UTF-8 out\n", rates[rates.size() / 2], produced);
  return 0;
}
