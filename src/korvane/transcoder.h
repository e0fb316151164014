// Whole-text conversion between UTF-8 and the code pages, piece by piece in constant memory:
// every character, not only the letters. A stop names the input offset and what was there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "korvane/korvane.hpp"

namespace korvane::cli {

// One side of a conversion: a code page or UTF-8 (codepage -1); or ASCII only, for text the
// plan keeps ASCII (a stream whose first part held no byte above 0x7F), named as UTF-8 is.
struct Encoding {
  int codepage = -1;
  bool asciiOnly = false;
  bool IsUtf8() const { return codepage == -1 && !asciiOnly; }
  bool IsAscii() const { return asciiOnly; }
};
inline constexpr Encoding kUtf8{-1};
inline constexpr Encoding kAsciiOnly{-1, true};

enum class StopKind { None, UndefinedByte, NoMapping, InvalidUtf8, TruncatedUtf8, NotAscii };

struct Stop {
  StopKind kind = StopKind::None;
  std::uint64_t offset = 0;  // input offset of the offending byte or character
  std::uint32_t value = 0;   // the byte, or the character
};

// The words for a stop, as in "no mapping for U+2554 at byte 1234 in windows-1257".
std::string StopText(const Stop& stop, Encoding from, Encoding to);

// The library's converter for one stream.
class Transcoder {
 public:
  Transcoder(Encoding from, Encoding to, bool substitute);

  // Converts the next piece; out is set to the converted bytes (valid until the next call), up
  // to a stop, which ends the stream.
  Stop Feed(std::span<const unsigned char> in, std::span<const unsigned char>& out);
  // After the last piece: a character left unfinished is a stop.
  Stop Finish();
  // How many characters or bytes were written as ? or U+FFFD so far (with substitute only).
  std::uint64_t Substitutions() const;

 private:
  Stop Convert(std::span<const unsigned char> in, std::span<const unsigned char>& out,
               unsigned flags);

  std::vector<unsigned char> buffer_;
  bool asciiOnly_ = false;
  korvane::Converter converter_;
};

}  // namespace korvane::cli
