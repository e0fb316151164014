// Mojibake repaired through the C API: a verdict's chain of readings undone over the core.
#include <cstdint>
#include <span>

#include "convert/undo_readings.h"
#include "korvane/korvane.h"

// Checks the caller's buffers, has UndoReadings do the work in a single call, and turns its reason
// for stopping into a public status. The chain is passed on unconverted, so the assertion makes
// sure that UTF-8 has the same number on both sides.
static_assert(korvane::core::Utf8Reading == KORVANE_UTF8);

korvane_status korvane_repair(const void* in, size_t in_size, const int* chain, size_t chain_length,
                              void* out, size_t out_capacity, size_t* produced) {
  // A NULL chain is refused even with length 0, while NULL buffers are accepted when their size is
  // 0.
  if ((in == nullptr && in_size > 0) || chain == nullptr || (out == nullptr && out_capacity > 0) ||
      chain_length > KORVANE_VERDICT_MAX_CHAIN) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  using korvane::core::UndoStop;
  const korvane::core::UndoResult result = korvane::core::UndoReadings(
      std::span<const int>(chain, chain_length),
      std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(in), in_size),
      std::span<std::uint8_t>(static_cast<std::uint8_t*>(out), out_capacity));
  switch (result.stop) {
    case UndoStop::None:
    // Only these two outcomes write *produced. After any other stop it keeps its old value.
    case UndoStop::OutputFull:
      if (produced != nullptr) {
        *produced = result.size;
      }
      return result.stop == UndoStop::None ? KORVANE_OK : KORVANE_OUTPUT_FULL;
    case UndoStop::BadChain:
      return KORVANE_ERROR_INVALID_ARGUMENT;
    case UndoStop::NoMapping:
      return KORVANE_ERROR_NO_MAPPING;
    case UndoStop::UndefinedByte:
      return KORVANE_ERROR_UNDEFINED_BYTE;
    case UndoStop::InvalidUtf8:
      return KORVANE_ERROR_INVALID_UTF8;
  }
  return KORVANE_ERROR_INVALID_ARGUMENT;
}
