#include "codepage/codec.h"

#include <bit>
#include <cstring>

#include "codepage/codec_tables.h"
#include "codepage/utf8_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace korvane::core {
namespace {

constexpr std::size_t Block = 16;

// Bit k set when p[k] >= 0x80, for the Block bytes from p.
inline unsigned HighBits(const std::uint8_t* p) {
#if defined(__SSE2__)
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(chunk));
#elif defined(__wasm_simd128__)
  return static_cast<unsigned>(wasm_i8x16_bitmask(wasm_v128_load(p)));
#else
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  std::memcpy(&lo, p, 8);
  std::memcpy(&hi, p + 8, 8);
  unsigned bits = 0;
  // Only asks whether some top bit is set, so the byte order of the two loads does not matter; the
  // loop then numbers the bits from p itself.
  if (((lo | hi) & 0x8080808080808080U) != 0) {
    for (unsigned k = 0; k < Block; ++k) {
      bits |= static_cast<unsigned>(p[k] >> 7U) << k;
    }
  }
  return bits;
#endif
}

// Decoding steps over twice as many bytes at a time.
constexpr std::size_t DecodeBlock = 4 * Block;

inline std::uint64_t HighBitsOfDecodeBlock(const std::uint8_t* p) {
  // Each 16-bit mask is widened before its shift, since a shift by 32 or 48 would be undefined on
  // a 32-bit unsigned. Bit 35 of the result, for example, stands for p[35], bit 3 of the third
  // mask.
  return std::uint64_t{HighBits(p)} | std::uint64_t{HighBits(p + Block)} << Block |
         std::uint64_t{HighBits(p + 2 * Block)} << (2 * Block) |
         std::uint64_t{HighBits(p + 3 * Block)} << (3 * Block);
}

// On little-endian machines this writes four bytes whatever the length, so out needs room for four
// and the caller must overwrite the surplus. U+20AC is 0x03AC82E2: E2 82 AC is stored, then the
// length byte 03, which the next write covers because the caller advances by 3 only.
inline void Store(char* out, std::uint32_t sequence) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &sequence, 4);
  } else {
    for (unsigned k = 0; k < 3; ++k) {
      out[k] = static_cast<char>(sequence >> (8 * k) & 0xFFU);
    }
  }
}

constexpr std::uint32_t LengthOf(std::uint32_t sequence) {
  return sequence >> 24U;
}

// One byte by the table into out[produced...], when it fits exactly. False at an undefined byte
// without substitute, or when the output is full (progress.stop says which).
bool DecodeOneByte(const DecodeTable& table, bool substitute, std::uint8_t byte,
                   std::span<char> out, CodecProgress& progress) {
  std::uint32_t sequence = table[byte];
  // Zero can only mean undefined: even byte 0 mapped to U+0000 has the entry 0x01000000, because
  // of its length.
  if (sequence == 0) {
    if (!substitute) {
      progress.stop = CodecStop::NoMapping;
      progress.errorIndex = progress.consumed;
      progress.errorValue = byte;
      return false;
    }
    sequence = SubstituteSequence;
  }
  const std::uint32_t length = LengthOf(sequence);
  // Tested before a byte is written, so a character is never split across outputs. The subtraction
  // cannot wrap, as produced never passes out.size().
  if (out.size() - progress.produced < length) {
    progress.stop = CodecStop::OutputFull;
    return false;
  }
  for (std::uint32_t k = 0; k < length; ++k) {
    out[progress.produced++] = static_cast<char>(sequence >> (8 * k) & 0xFFU);
  }
  // Counted only once the sequence is written, so a retry after OutputFull does not count the same
  // byte twice.
  progress.substitutions += table[byte] == 0 ? 1U : 0U;
  ++progress.consumed;
  return true;
}

}  // namespace

CodecProgress DecodeCodePageReference(CodePageId page, bool substitute,
                                      std::span<const std::uint8_t> in, std::span<char> out) {
  CodecProgress progress;
  const DecodeTable& table = DecodeTables[page];
  // Each pass either consumes one byte or returns, and stop stays Done when the input runs out.
  while (progress.consumed < in.size()) {
    if (!DecodeOneByte(table, substitute, in[progress.consumed], out, progress)) {
      return progress;
    }
  }
  return progress;
}

CodecProgress DecodeCodePage(CodePageId page, bool substitute, std::span<const std::uint8_t> in,
                             std::span<char> out) {
  CodecProgress progress;
  const DecodeTable& table = DecodeTables[page];
  const std::uint8_t* const source = in.data();
  char* const target = out.data();
  // A block of 64 bytes at a time: each ASCII run goes out as one 64-byte copy (what it copies
  // past the run is overwritten next), each high byte as one 4-byte store of its sequence. A copy
  // may read up to a block past the current one, which the input keeps; the output keeps room
  // for a block of 3-byte characters and the copy after the last.
  constexpr std::size_t Room = 4 * DecodeBlock + 4;
  // At worst 64 bytes become 192, and the copy after them ends at 256, within the 260 of Room. On
  // the input side, a high byte at index 63 makes that copy start at 64 and read up to 128.
  while (in.size() - progress.consumed >= 2 * DecodeBlock &&
         out.size() - progress.produced >= Room) {
    const std::uint8_t* const at = source + progress.consumed;
    char* const to = target + progress.produced;
    std::size_t from = 0;
    std::size_t written = 0;
    // Visits the high bytes in ascending order, clearing the lowest set bit each time. With high
    // bytes at 3 and 10, the first pass keeps 3 ASCII bytes and sets from to 4, the second keeps
    // 10 - 4 = 6.
    for (std::uint64_t left = HighBitsOfDecodeBlock(at); left != 0; left &= left - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(left));
      std::memcpy(to + written, at + from, DecodeBlock);
      written += k - from;
      const std::uint32_t sequence = table[at[k]];
      if (sequence == 0) {
        // An undefined byte: the careful path decides.
        progress.consumed += k;
        progress.produced += written;
        // Both counters must be brought up to this byte first, because the call writes at produced
        // and reports consumed as the error index.
        if (!DecodeOneByte(table, substitute, at[k], out, progress)) {
          return progress;
        }
        // The ordinary path leaves from at 64 at most, after a high byte at index 63, so 65 cannot
        // be confused with it.
        from = DecodeBlock + 1;  // marks the block as handled up to its undefined byte
        break;
      }
      Store(to + written, sequence);
      written += LengthOf(sequence);
      from = k + 1;
    }
    // The counters were already advanced past the undefined byte, so the next block starts right
    // after it and adding the totals below would count bytes twice.
    if (from > DecodeBlock) {
      continue;
    }
    // Copies the ASCII tail, or the whole block when it has no high byte. When the last byte was
    // high, from is 64 and the copy adds nothing to written.
    std::memcpy(to + written, at + from, DecodeBlock);
    written += DecodeBlock - from;
    progress.consumed += DecodeBlock;
    progress.produced += written;
  }
  // Handles what is too short for a block and, when the output runs low, fills it to the last
  // character that fits and sets the stop.
  while (progress.consumed < in.size()) {
    if (!DecodeOneByte(table, substitute, in[progress.consumed], out, progress)) {
      return progress;
    }
  }
  return progress;
}

namespace {

// Puts one character's byte (or '?') into out, or says why not.
bool EncodeOne(const EncodeTable& table, bool substitute, std::uint32_t c, std::size_t start,
               std::span<std::uint8_t> out, CodecProgress& progress) {
  int byte = EncodeCharacter(table, c);
  // Decided before the room check, so a character the page lacks is reported as NoMapping even
  // when the output is full.
  if (byte < 0) {
    if (!substitute) {
      progress.stop = CodecStop::NoMapping;
      progress.errorIndex = start;
      progress.errorValue = c;
      return false;
    }
    byte = '?';
    ++progress.substitutions;
  }
  if (progress.produced == out.size()) {
    // Takes back the count made above, since the character stays unconsumed and will be counted
    // when it is tried again.
    progress.substitutions -= EncodeCharacter(table, c) < 0 ? 1U : 0U;
    progress.stop = CodecStop::OutputFull;
    return false;
  }
  out[progress.produced++] = static_cast<std::uint8_t>(byte);
  return true;
}

// The value reported is the first byte of the bad sequence, not the one that broke it, and
// consumed is left as it was.
void InvalidAt(std::size_t start, std::uint8_t byte, CodecProgress& progress) {
  progress.stop = CodecStop::InvalidUtf8;
  progress.errorIndex = start;
  progress.errorValue = byte;
}

// A character cut at the end of the last piece, joined with the start of this one: true when it
// is not yet whole (still cut, and the whole piece now pending with it, or not UTF-8), so that
// the call ends here.
bool StillCut(const Utf8Joined& joined, Utf8Pending& pending, CodecProgress& progress) {
  if (joined.read.length == 0) {
    InvalidAt(0, pending.bytes[0], progress);
    return true;
  }
  if (joined.read.length < 0) {
    pending.bytes = joined.bytes;
    pending.size = joined.size;
    progress.consumed = joined.taken;
    return true;
  }
  return false;
}

// The joined character written: what of the piece it took is consumed.
void Completed(const Utf8Joined& joined, Utf8Pending& pending, CodecProgress& progress) {
  progress.consumed = static_cast<std::size_t>(joined.read.length) - pending.size;
  pending.size = 0;
}

}  // namespace

CodecProgress EncodeCodePage(CodePageId page, bool substitute, Utf8Pending& pending,
                             std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  CodecProgress progress;
  const EncodeTable& table = EncodeTables[page];
  const std::size_t before = pending.size;
  if (pending.size > 0) {
    const Utf8Joined joined = JoinCut(pending, in);
    if (StillCut(joined, pending, progress) ||
        !EncodeOne(table, substitute, joined.read.character, 0, out, progress)) {
      return progress;
    }
    Completed(joined, pending, progress);
  }
  const std::uint8_t* const source = in.data();
  while (progress.consumed < in.size()) {
    const std::size_t left = in.size() - progress.consumed;
    if (left >= Block && out.size() - progress.produced >= Block) {
      const unsigned high = HighBits(source + progress.consumed);
      if (high == 0) {
        std::memcpy(out.data() + progress.produced, source + progress.consumed, Block);
        progress.consumed += Block;
        progress.produced += Block;
        continue;
      }
      const auto ascii = static_cast<std::size_t>(std::countr_zero(high));
      std::memcpy(out.data() + progress.produced, source + progress.consumed, ascii);
      progress.consumed += ascii;
      progress.produced += ascii;
    }
    const std::size_t start = progress.consumed;
    const Utf8Read read = ReadUtf8(in.subspan(start));
    if (read.length == 0) {
      InvalidAt(before + start, source[start], progress);
      return progress;
    }
    if (read.length < 0) {
      pending.size = in.size() - start;
      std::memcpy(pending.bytes.data(), source + start, pending.size);
      progress.consumed = in.size();
      return progress;
    }
    if (!EncodeOne(table, substitute, read.character, before + start, out, progress)) {
      return progress;
    }
    progress.consumed += static_cast<std::size_t>(read.length);
  }
  return progress;
}

CodecProgress CopyUtf8(Utf8Pending& pending, std::span<const std::uint8_t> in,
                       std::span<std::uint8_t> out) {
  CodecProgress progress;
  const std::size_t before = pending.size;
  const auto copy = [&](const std::uint8_t* bytes, std::size_t length) {
    if (out.size() - progress.produced < length) {
      progress.stop = CodecStop::OutputFull;
      return false;
    }
    std::memcpy(out.data() + progress.produced, bytes, length);
    progress.produced += length;
    return true;
  };
  if (pending.size > 0) {
    const Utf8Joined joined = JoinCut(pending, in);
    if (StillCut(joined, pending, progress) ||
        !copy(joined.bytes.data(), static_cast<std::size_t>(joined.read.length))) {
      return progress;
    }
    Completed(joined, pending, progress);
  }
  const std::uint8_t* const source = in.data();
  while (progress.consumed < in.size()) {
    const std::size_t start = progress.consumed;
    if (in.size() - start >= Block && HighBits(source + start) == 0) {
      if (!copy(source + start, Block)) {
        return progress;
      }
      progress.consumed += Block;
      continue;
    }
    const Utf8Read read = ReadUtf8(in.subspan(start));
    if (read.length == 0) {
      InvalidAt(before + start, source[start], progress);
      return progress;
    }
    if (read.length < 0) {
      pending.size = in.size() - start;
      std::memcpy(pending.bytes.data(), source + start, pending.size);
      progress.consumed = in.size();
      return progress;
    }
    if (!copy(source + start, static_cast<std::size_t>(read.length))) {
      return progress;
    }
    progress.consumed += static_cast<std::size_t>(read.length);
  }
  return progress;
}

}  // namespace korvane::core
