// The converter through the C API: code page to UTF-8, UTF-8 to code page, code page to code
// page, and UTF-8 checked as it is copied, a piece at a time over the core's codec.
#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <utility>

#include "codepage/codec.h"
#include "korvane/korvane.h"

namespace {

// Chosen once in korvane_converter_create and kept by a reset; Convert picks the routine by it.
enum class Mode : std::uint8_t { Decode, Encode, Translate, Copy, AsciiOnly };

// Page to page, for each byte: the byte written, or one of these.
constexpr std::uint16_t UndefinedByte = 0x100;
// Both marks lie above 255, so Translate tells them from a real byte by the single test to < 256.
// That is why the table holds 16-bit entries.
constexpr std::uint16_t Unmapped = 0x101;

bool IsPage(int codepage) {
  return codepage >= 0 && static_cast<std::size_t>(codepage) < korvane::core::CodePageCount;
}

korvane::core::CodePageId PageId(int codepage) {
  return static_cast<korvane::core::CodePageId>(codepage);
}

// Each byte of one page to the byte of the same character in the other.
std::array<std::uint16_t, 256> BuildTranslation(int from, int to) {
  // The character comes first in each pair, so sorting orders by character and then by byte, which
  // the binary search below relies on.
  std::array<std::pair<std::uint32_t, std::uint16_t>, 256> targets{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    targets[byte] = {korvane::core::CodePageCharacter(PageId(to), static_cast<std::uint8_t>(byte)),
                     static_cast<std::uint16_t>(byte)};
  }
  // The lowest byte first among bytes of one character.
  std::sort(targets.begin(), targets.end());
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::uint32_t c =
        korvane::core::CodePageCharacter(PageId(from), static_cast<std::uint8_t>(byte));
    // Undefined bytes must be set apart before the search: the target page's own undefined bytes
    // are in targets under the same value, and the two would match as if they were one character.
    if (c == korvane::core::UndefinedCharacter) {
      table[byte] = UndefinedByte;
      continue;
    }
    // Paired with byte 0, the search lands on the first entry for c. If bytes 0x20 and 0xA0 both
    // held c, the entry found would be 0x20.
    const auto* found = std::lower_bound(targets.begin(), targets.end(),
                                         std::pair<std::uint32_t, std::uint16_t>{c, 0});
    // Without an exact match the search stops at the next higher character or at the end, so both
    // are checked before the byte is taken.
    table[byte] = found != targets.end() && found->first == c ? found->second : Unmapped;
  }
  return table;
}

}  // namespace

// The whole state of one stream between calls. Once error is set, korvane_convert does no more
// work until korvane_converter_reset clears it. The mode, the pair, substitute and table are
// settings that outlive a reset.
struct korvane_converter {
  Mode mode = Mode::Copy;
  int from = KORVANE_UTF8;
  int to = KORVANE_UTF8;
  bool substitute = false;
  std::uint64_t offset = 0;  // input consumed so far, a pending character included
  // The bytes of a UTF-8 character cut off by the end of a piece, kept for the next call. They are
  // already counted in offset, so the character began at offset - pending.size.
  korvane::core::Utf8Pending pending;
  std::uint64_t substitutions = 0;
  korvane_status error = KORVANE_OK;
  std::uint64_t errorOffset = 0;
  std::uint32_t errorValue = 0;
  // Filled for Mode::Translate only.
  std::array<std::uint16_t, 256> table{};
};

namespace {

// Records the error that ends the stream and returns it, so callers can write return Stop(...).
// KORVANE_OUTPUT_FULL must not pass through here, or a full buffer would end the stream for good.
korvane_status Stop(korvane_converter& converter, korvane_status error, std::uint64_t offset,
                    std::uint32_t value) {
  converter.error = error;
  converter.errorOffset = offset;
  converter.errorValue = value;
  return error;
}

// The status of a codec call, after moving the stream on by what it consumed.
korvane_status Advance(korvane_converter& converter, const korvane::core::CodecProgress& progress,
                       std::uint64_t pendingStart) {
  converter.offset += progress.consumed;
  converter.substitutions += progress.substitutions;
  // The index counts from the start of the pending character, not from this piece. With offset 10
  // and 2 bytes pending, pendingStart is 8, and an errorIndex of 0 reports byte 8, which lay in an
  // earlier piece.
  const std::uint64_t at = pendingStart + progress.errorIndex;
  switch (progress.stop) {
    case korvane::core::CodecStop::Done:
      return KORVANE_OK;
    // Nothing is recorded, so the caller can empty the buffer and go on with the input not yet
    // consumed.
    case korvane::core::CodecStop::OutputFull:
      return KORVANE_OUTPUT_FULL;
    case korvane::core::CodecStop::NoMapping:
      // The codec has one stop for both directions: when decoding, it is the byte that has no
      // character; when encoding, the character that has no byte.
      return Stop(
          converter,
          converter.mode == Mode::Decode ? KORVANE_ERROR_UNDEFINED_BYTE : KORVANE_ERROR_NO_MAPPING,
          at, progress.errorValue);
    case korvane::core::CodecStop::InvalidUtf8:
      return Stop(converter, KORVANE_ERROR_INVALID_UTF8, at, progress.errorValue);
  }
  return KORVANE_ERROR_INVALID_ARGUMENT;
}

// One byte in gives one byte out, so consumed and produced are equal and the shorter span sets the
// count. It moves offset and substitutions itself and does not go through Advance, which would
// count them twice.
korvane_status Translate(korvane_converter& converter, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out, korvane::core::CodecProgress& progress) {
  const std::size_t count = std::min(in.size(), out.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t to = converter.table[in[i]];
    if (to < 256) {
      out[i] = static_cast<std::uint8_t>(to);
    } else if (converter.substitute) {
      // Undefined bytes and unmapped characters both become a question mark here and are counted
      // alike.
      out[i] = '?';
      ++progress.substitutions;
    } else {
      // The offending byte is not consumed. Starting at offset 100 with a stop at i = 3, three
      // bytes are written, offset becomes 103, and 103 is the position reported.
      progress.consumed = progress.produced = i;
      converter.offset += i;
      converter.substitutions += progress.substitutions;
      const std::uint64_t at = converter.offset;
      // The value reported is the raw byte when the source page does not define it, otherwise the
      // character the target page lacks.
      return to == UndefinedByte
                 ? Stop(converter, KORVANE_ERROR_UNDEFINED_BYTE, at, in[i])
                 : Stop(converter, KORVANE_ERROR_NO_MAPPING, at,
                        korvane::core::CodePageCharacter(PageId(converter.from), in[i]));
    }
  }
  progress.consumed = progress.produced = count;
  converter.offset += count;
  converter.substitutions += progress.substitutions;
  // Output that fits exactly is KORVANE_OK; it is full only when input remains.
  return count < in.size() ? KORVANE_OUTPUT_FULL : KORVANE_OK;
}

// ASCII copied, whatever the pair, up to the first byte above 0x7F.
korvane_status CopyAscii(korvane_converter& converter, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out, korvane::core::CodecProgress& progress) {
  const std::size_t count = std::min(in.size(), out.size());
  // Only the part that fits in the output is searched. With 8 bytes in, room for 4 and a high byte
  // at index 6, the first call copies 4 and returns full; the next one copies 2 and stops. The
  // substitute flag is not consulted.
  const auto high = std::find_if(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(count),
                                 [](std::uint8_t byte) { return byte >= 0x80; });
  const auto copied = static_cast<std::size_t>(high - in.begin());
  std::copy_n(in.begin(), copied, out.begin());
  progress.consumed = progress.produced = copied;
  converter.offset += copied;
  if (copied < count) {
    return Stop(converter, KORVANE_ERROR_UNDEFINED_BYTE, converter.offset, in[copied]);
  }
  return count < in.size() ? KORVANE_OUTPUT_FULL : KORVANE_OK;
}

korvane_status Convert(korvane_converter& converter, std::span<const std::uint8_t> in,
                       std::span<std::uint8_t> out, korvane::core::CodecProgress& progress) {
  // Taken before the codec runs, because the codec works on pending and Advance then moves offset.
  const std::uint64_t pendingStart = converter.offset - converter.pending.size;
  switch (converter.mode) {
    case Mode::Decode:
      progress = korvane::core::DecodeCodePage(PageId(converter.from), converter.substitute, in,
                                               {reinterpret_cast<char*>(out.data()), out.size()});
      // Each byte is a whole character in this direction, so nothing is ever pending and the index
      // counts from the current offset.
      return Advance(converter, progress, converter.offset);
    case Mode::Encode:
      progress = korvane::core::EncodeCodePage(PageId(converter.to), converter.substitute,
                                               converter.pending, in, out);
      return Advance(converter, progress, pendingStart);
    case Mode::Copy:
      progress = korvane::core::CopyUtf8(converter.pending, in, out);
      return Advance(converter, progress, pendingStart);
    case Mode::Translate:
      return Translate(converter, in, out, progress);
    case Mode::AsciiOnly:
      return CopyAscii(converter, in, out, progress);
  }
  return KORVANE_ERROR_INVALID_ARGUMENT;
}

}  // namespace

extern "C" {

korvane_status korvane_converter_create(int from, int to, unsigned flags,
                                        korvane_converter** converter) {
  // The arguments are checked before anything is made, and on failure *converter is left as it
  // was. On success the caller owns the converter and releases it with korvane_converter_free.
  if (converter == nullptr || (flags & ~(KORVANE_SUBSTITUTE | KORVANE_ASCII_ONLY)) != 0) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  if ((from != KORVANE_UTF8 && !IsPage(from)) || (to != KORVANE_UTF8 && !IsPage(to))) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  auto* created = new (std::nothrow) korvane_converter;
  if (created == nullptr) {
    return KORVANE_ERROR_OUT_OF_MEMORY;
  }
  created->from = from;
  created->to = to;
  created->substitute = (flags & KORVANE_SUBSTITUTE) != 0;
  // Tested first, so this flag overrides the pair, though both ids must still be valid.
  if ((flags & KORVANE_ASCII_ONLY) != 0) {
    created->mode = Mode::AsciiOnly;
  } else if (from == KORVANE_UTF8) {
    created->mode = to == KORVANE_UTF8 ? Mode::Copy : Mode::Encode;
  } else if (to == KORVANE_UTF8) {
    created->mode = Mode::Decode;
  } else {
    // Equal pages come here too, so a byte the page does not define is still noticed.
    created->mode = Mode::Translate;
    created->table = BuildTranslation(from, to);
  }
  *converter = created;
  return KORVANE_OK;
}

// NULL is allowed, since deleting a null pointer does nothing.
void korvane_converter_free(korvane_converter* converter) {
  delete converter;
}

// Starts a new stream with the same pair and flags, without building the table again.
korvane_status korvane_converter_reset(korvane_converter* converter) {
  if (converter == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  converter->offset = 0;
  converter->pending = {};
  converter->substitutions = 0;
  converter->error = KORVANE_OK;
  converter->errorOffset = 0;
  converter->errorValue = 0;
  return KORVANE_OK;
}

korvane_status korvane_convert(korvane_converter* converter, const void* in, size_t in_size,
                               size_t* consumed, void* out, size_t out_capacity, size_t* produced,
                               unsigned flags) {
  korvane::core::CodecProgress progress;
  // Every return below goes through this, so the counts are written on errors as well, and either
  // pointer may be NULL.
  const auto report = [&](korvane_status status) {
    if (consumed != nullptr) {
      *consumed = progress.consumed;
    }
    if (produced != nullptr) {
      *produced = progress.produced;
    }
    return status;
  };
  if (converter == nullptr || (in == nullptr && in_size > 0) ||
      (out == nullptr && out_capacity > 0) || (flags & ~KORVANE_FLUSH) != 0) {
    return report(KORVANE_ERROR_INVALID_ARGUMENT);
  }
  // An earlier stop is returned again without touching the input, until the converter is reset.
  if (converter->error != KORVANE_OK) {
    return report(converter->error);
  }
  // An empty buffer may come with a null pointer, so an empty span is made without using it.
  const std::span<const std::uint8_t> input =
      in_size == 0 ? std::span<const std::uint8_t>()
                   : std::span(static_cast<const std::uint8_t*>(in), in_size);
  const std::span<std::uint8_t> output =
      out_capacity == 0 ? std::span<std::uint8_t>()
                        : std::span(static_cast<std::uint8_t*>(out), out_capacity);
  const korvane_status status = Convert(*converter, input, output, progress);
  // Checked only after KORVANE_OK: while the output is full there is input left, and the caller
  // has to call again with the flag. The stop points at the first byte of the unfinished
  // character: offset 10 with 2 bytes pending gives 8.
  if (status == KORVANE_OK && (flags & KORVANE_FLUSH) != 0 && converter->pending.size > 0) {
    return report(Stop(*converter, KORVANE_ERROR_TRUNCATED_UTF8,
                       converter->offset - converter->pending.size, converter->pending.bytes[0]));
  }
  return report(status);
}

// The returned status is about this call alone; the stream's own error goes to *error and is
// KORVANE_OK before a stop. Any of the three outputs may be NULL.
korvane_status korvane_converter_error(const korvane_converter* converter, korvane_status* error,
                                       uint64_t* offset, uint32_t* value) {
  if (converter == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  if (error != nullptr) {
    *error = converter->error;
  }
  if (offset != nullptr) {
    *offset = converter->errorOffset;
  }
  if (value != nullptr) {
    *value = converter->errorValue;
  }
  return KORVANE_OK;
}

korvane_status korvane_converter_substitutions(const korvane_converter* converter,
                                               uint64_t* count) {
  // Here count is required, as it is the only result. It is the sum over the pieces since creation
  // or the last reset.
  if (converter == nullptr || count == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  *count = converter->substitutions;
  return KORVANE_OK;
}
}
