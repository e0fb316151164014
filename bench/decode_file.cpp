// Decodes standard input from a code page to UTF-8 on standard output through the C API, in
// blocks, for timing against iconv: korvane_decode_file CODEPAGE < in > out.
#include <cstdio>
#include <cstring>
#include <vector>

#include "korvane/korvane.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: korvane_decode_file CODEPAGE < in > out\n");
    return 2;
  }
  const int page = korvane_find_codepage(argv[1], std::strlen(argv[1]));
  korvane_stream stream;
  if (korvane_stream_init(&stream, page, 0) != KORVANE_OK) {
    (void)std::fprintf(stderr, "korvane_decode_file: unknown code page %s\n", argv[1]);
    return 2;
  }
  constexpr std::size_t Block = std::size_t{1} << 18U;
  std::vector<char> in(Block);
  std::vector<char> out(KORVANE_DECODE_BOUND(Block));
  for (;;) {
    const std::size_t got = std::fread(in.data(), 1, in.size(), stdin);
    if (got == 0) {
      break;
    }
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const korvane_status status =
        korvane_decode(&stream, in.data(), got, &consumed, out.data(), out.size(), &produced);
    if (std::fwrite(out.data(), 1, produced, stdout) != produced) {
      return 1;
    }
    if (status != KORVANE_OK) {
      (void)std::fprintf(stderr, "korvane_decode_file: %s at byte %llu\n",
                         korvane_status_text(status),
                         static_cast<unsigned long long>(stream.error_offset));
      return 1;
    }
  }
  return std::ferror(stdin) != 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
