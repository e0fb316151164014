// Decoding to UTF-8 and encoding from it through the C API, over the core's codec.
#include <algorithm>
#include <span>

#include "codepage/codec.h"
#include "korvane/korvane.h"

// Decodes a code page to UTF-8, or encodes UTF-8 to a code page, in pieces, with all state in a
// korvane_stream the caller owns. korvane_stream_init comes first, then calls in one direction,
// and after the last encoded piece korvane_encode_finish reports an unfinished character. Errors
// are recorded in the stream but do not block later calls. The assertion lets korvane_encode copy
// pending bytes between the public struct and the core's.
static_assert(sizeof(korvane_stream{}.pending) == sizeof(korvane::core::Utf8Pending{}.bytes));

namespace {

bool Usable(const korvane_stream* stream, const void* in, size_t in_size, const void* out,
            size_t out_capacity) {
  // The struct lies in the caller's memory, so its fields are checked on every call. The page
  // range covers the cast to a page id, and the limit on pending_size covers the copy into the
  // core's array.
  return stream != nullptr && stream->codepage >= 0 && stream->codepage < KORVANE_CODEPAGE_COUNT &&
         (in != nullptr || in_size == 0) && (out != nullptr || out_capacity == 0) &&
         stream->pending_size <= sizeof stream->pending;
}

void Report(size_t* consumed, size_t* produced, const korvane::core::CodecProgress& progress) {
  if (consumed != nullptr) {
    *consumed = progress.consumed;
  }
  if (produced != nullptr) {
    *produced = progress.produced;
  }
}

// The status of a call, after moving the stream on by what it consumed.
korvane_status Finish(korvane_stream& stream, const korvane::core::CodecProgress& progress,
                      uint64_t pendingStart) {
  // The position moves on even when the call ends in an error, so the bytes before the bad one
  // count as consumed. The error's place is counted from pendingStart, taken before this step.
  stream.offset += progress.consumed;
  stream.substitutions += progress.substitutions;
  switch (progress.stop) {
    case korvane::core::CodecStop::Done:
      return KORVANE_OK;
    case korvane::core::CodecStop::OutputFull:
      return KORVANE_ERROR_OUTPUT_FULL;
    case korvane::core::CodecStop::NoMapping:
    case korvane::core::CodecStop::InvalidUtf8:
      stream.error_offset = pendingStart + progress.errorIndex;
      stream.error_value = progress.errorValue;
      return progress.stop == korvane::core::CodecStop::NoMapping ? KORVANE_ERROR_NO_MAPPING
                                                                  : KORVANE_ERROR_INVALID_UTF8;
  }
  return KORVANE_ERROR_INVALID_ARGUMENT;
}

}  // namespace

extern "C" {

korvane_status korvane_stream_init(korvane_stream* stream, int codepage, unsigned flags) {
  if (stream == nullptr || (flags & ~KORVANE_SUBSTITUTE) != 0) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  *stream = korvane_stream{};
  // Set before the page is checked, so that a stream whose init failed is refused by Usable. Left
  // at zero it would pass for page 0.
  stream->codepage = -1;
  if (codepage < 0 || codepage >= KORVANE_CODEPAGE_COUNT) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  stream->codepage = codepage;
  stream->flags = flags;
  return KORVANE_OK;
}

korvane_status korvane_decode(korvane_stream* stream, const void* in, size_t in_size,
                              size_t* consumed, char* out, size_t out_capacity, size_t* produced) {
  // Written before the checks, so a refused call does not leave counts from an earlier call in
  // place.
  Report(consumed, produced, {});
  if (!Usable(stream, in, in_size, out, out_capacity)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const korvane::core::CodecProgress progress = korvane::core::DecodeCodePage(
      static_cast<korvane::core::CodePageId>(stream->codepage),
      (stream->flags & KORVANE_SUBSTITUTE) != 0, {static_cast<const std::uint8_t*>(in), in_size},
      {out, out_capacity});
  Report(consumed, produced, progress);
  // Decoding uses no pending bytes, so error places are counted from the offset before this call.
  // It is passed by value, ahead of the change in Finish.
  return Finish(*stream, progress, stream->offset);
}

korvane_status korvane_encode(korvane_stream* stream, const char* in, size_t in_size,
                              size_t* consumed, void* out, size_t out_capacity, size_t* produced) {
  Report(consumed, produced, {});
  if (!Usable(stream, in, in_size, out, out_capacity)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  korvane::core::Utf8Pending pending;
  std::copy_n(stream->pending, stream->pending_size, pending.bytes.begin());
  pending.size = stream->pending_size;
  // The offset includes the bytes held back, so with offset 20 and one byte pending the unfinished
  // character began at 19.
  const uint64_t pendingStart = stream->offset - stream->pending_size;
  const korvane::core::CodecProgress progress =
      korvane::core::EncodeCodePage(static_cast<korvane::core::CodePageId>(stream->codepage),
                                    (stream->flags & KORVANE_SUBSTITUTE) != 0, pending,
                                    {reinterpret_cast<const std::uint8_t*>(in), in_size},
                                    {static_cast<std::uint8_t*>(out), out_capacity});
  // The pending bytes go back whatever the outcome, so the stream matches what the codec consumed
  // even after an error or a full output.
  std::copy_n(pending.bytes.begin(), pending.size, stream->pending);
  stream->pending_size = static_cast<unsigned>(pending.size);
  Report(consumed, produced, progress);
  return Finish(*stream, progress, pendingStart);
}

korvane_status korvane_encode_finish(korvane_stream* stream) {
  if (stream == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // Nothing is cleared here, so a repeated call gives the same answer. With offset 7 and 2 bytes
  // pending, the error is placed at 5.
  if (stream->pending_size > 0) {
    stream->error_offset = stream->offset - stream->pending_size;
    stream->error_value = stream->pending[0];
    return KORVANE_ERROR_TRUNCATED_UTF8;
  }
  return KORVANE_OK;
}
}
