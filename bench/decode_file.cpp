// Decodes a file (mapped into memory, as iconv does with a file argument) or standard input from
// a code page to UTF-8 on standard output through the C API, in pieces, for timing against
// iconv: korvane_decode_file CODEPAGE [FILE] > out.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>

#include "korvane/korvane.h"

namespace {

// Turns code page bytes into UTF-8 in steps of 256 KiB. main resolves the page, then makes one
// converter and one output buffer with room for a full piece, and both are reused from step to
// step. The input comes either from a memory mapping or from standard input, and both paths hand
// their pieces in order to DecodePiece, which converts and writes them. The first failure ends the
// run.
constexpr std::size_t Piece = std::size_t{1} << 18U;

// Decodes one piece and writes it out; false after a message on a failure.
bool DecodePiece(korvane_converter* converter, std::span<const char> in, std::vector<char>& out) {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  const korvane_status status = korvane_convert(converter, in.data(), in.size(), &consumed,
                                                out.data(), out.size(), &produced, 0);
  // The write comes before the status check, so text produced ahead of a failure still reaches the
  // output.
  if (std::fwrite(out.data(), 1, produced, stdout) != produced) {
    return false;
  }
  if (status != KORVANE_OK) {
    std::uint64_t offset = 0;
    korvane_converter_error(converter, nullptr, &offset, nullptr);
    (void)std::fprintf(stderr, "korvane_decode_file: %s at byte %llu\n",
                       korvane_status_text(status), static_cast<unsigned long long>(offset));
    return false;
  }
  return true;
}

bool DecodeStandardInput(korvane_converter* converter, std::vector<char>& out) {
  std::vector<char> in(Piece);
  for (;;) {
    const std::size_t got = std::fread(in.data(), 1, in.size(), stdin);
    // fread returns 0 both at the end and on an error, and ferror tells them apart. Empty input
    // therefore succeeds.
    if (got == 0) {
      return std::ferror(stdin) == 0;
    }
    if (!DecodePiece(converter, {in.data(), got}, out)) {
      return false;
    }
  }
}

#if defined(__unix__)
bool DecodeMappedFile(korvane_converter* converter, const char* name, std::vector<char>& out) {
  const int fd = open(name, O_RDONLY);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    std::perror(name);
    return false;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  // mmap refuses a length of 0, so an empty file keeps a null pointer, skips the loop and the
  // unmapping, and succeeds. A mapping stays valid after its descriptor is closed.
  void* const mapped = size == 0 ? nullptr : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  (void)close(fd);
  if (mapped == MAP_FAILED) {  // NOLINT(performance-no-int-to-ptr)
    std::perror(name);
    return false;
  }
  const std::span<const char> all(static_cast<const char*>(mapped), size);
  bool ok = true;
  // A file of 600,000 bytes goes in as 262,144, 262,144 and 75,712 bytes; min keeps the last span
  // inside the mapping.
  for (std::size_t at = 0; ok && at < size; at += Piece) {
    ok = DecodePiece(converter, all.subspan(at, std::min(Piece, size - at)), out);
  }
  if (mapped != nullptr) {
    (void)munmap(mapped, size);
  }
  return ok;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    (void)std::fprintf(stderr, "usage: korvane_decode_file CODEPAGE [FILE] > out\n");
    return 2;
  }
  int page = -1;
  korvane_converter* converter = nullptr;
  if (korvane_codepage_find(argv[1], std::strlen(argv[1]), 0, &page) != KORVANE_OK ||
      korvane_converter_create(page, KORVANE_UTF8, 0, &converter) != KORVANE_OK) {
    (void)std::fprintf(stderr, "korvane_decode_file: unknown code page %s\n", argv[1]);
    return 2;
  }
  std::vector<char> out(KORVANE_CONVERT_BOUND(Piece));
  bool ok = false;
#if defined(__unix__)
  ok = argc == 3 ? DecodeMappedFile(converter, argv[2], out) : DecodeStandardInput(converter, out);
#else
  ok = argc == 2 && DecodeStandardInput(converter, out);
#endif
  korvane_converter_free(converter);
  // stdout is buffered, so a full disk may show only at this flush; without it the exit status
  // could claim success.
  return ok && std::fflush(stdout) == 0 ? 0 : 1;
}
