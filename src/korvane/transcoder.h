// Whole-text conversion between UTF-8 and the code pages, piece by piece in constant memory:
// every character, not only the letters. A stop names the input offset and what was there.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "korvane/korvane.h"

namespace korvane::cli {

// One side of a conversion: a code page, or UTF-8 (codepage -1), or ASCII only (codepage -2,
// for a stream whose first part held no byte above 0x7F).
struct Encoding {
  int codepage = -1;
  bool IsUtf8() const { return codepage == -1; }
  bool IsAscii() const { return codepage == -2; }
};
inline constexpr Encoding kUtf8{-1};
inline constexpr Encoding kAsciiOnly{-2};

enum class StopKind { None, UndefinedByte, NoMapping, InvalidUtf8, TruncatedUtf8, NotAscii };

struct Stop {
  StopKind kind = StopKind::None;
  std::uint64_t offset = 0;  // input offset of the offending byte or character
  std::uint32_t value = 0;   // the byte, or the character
};

// The words for a stop, as in "no mapping for U+2554 at byte 1234 in windows-1257".
std::string StopText(const Stop& stop, Encoding from, Encoding to);

class Transcoder {
 public:
  Transcoder(Encoding from, Encoding to, bool substitute);

  // Converts the next piece; out is set to the converted bytes (valid until the next call), up
  // to a stop, which ends the stream.
  Stop Feed(std::span<const unsigned char> in, std::span<const unsigned char>& out);
  // After the last piece: a character left unfinished is a stop.
  Stop Finish();
  // How many characters or bytes were written as ? or U+FFFD so far (with substitute only).
  std::uint64_t Substitutions() const { return stream_.substitutions + substituted_; }

 private:
  Stop Decode(std::span<const unsigned char> in, std::span<const unsigned char>& out);
  Stop Encode(std::span<const unsigned char> in, std::span<const unsigned char>& out);
  Stop Translate(std::span<const unsigned char> in, std::span<const unsigned char>& out);
  Stop Validate(std::span<const unsigned char> in, std::span<const unsigned char>& out);
  // Room for the output of a piece of `size` bytes; grown, never shrunk, so it is not cleared
  // again for every piece.
  unsigned char* Room(std::size_t size);

  std::vector<unsigned char> buffer_;
  Encoding from_;
  Encoding to_;
  bool substitute_;
  std::uint64_t offset_ = 0;
  std::uint64_t substituted_ = 0;  // by the code page to code page table
  korvane_stream stream_{};
  // Code page to code page: the byte written for each byte read, or a stop marker.
  std::array<std::uint16_t, 256> table_{};
  std::array<std::uint32_t, 256> unicode_{};
  // UTF-8 checked as it passes: the bytes still expected of the current character and its start.
  unsigned expected_ = 0;
  std::uint64_t characterStart_ = 0;
  unsigned char lowest_ = 0x80;
  unsigned char highest_ = 0xBF;
};

}  // namespace korvane::cli
