// Undoing wrong readings: UTF-8 text that is bytes of one page read as another (and saved as
// UTF-8), perhaps more than once, back to the text it was before. Each reading is reversed
// exactly or not at all, so re-doing the readings on the result gives back every input byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane::core {

// The page in a chain that stands for UTF-8 (only its first, the original, may be UTF-8).
inline constexpr int Utf8Reading = -1;

enum class UndoStop : std::uint8_t {
  None,
  BadChain,       // fewer than two readings, or one that is no code page
  NoMapping,      // a character the reading's page has no byte for: the reading lost it
  UndefinedByte,  // a byte the original page leaves undefined
  InvalidUtf8,    // the input, or bytes undone that should be UTF-8, are not
  OutputFull,     // out is short: size is exactly what it needs
};

struct UndoResult {
  UndoStop stop = UndoStop::None;
  std::size_t size = 0;  // bytes written to out, or with OutputFull those it needs
};

// Undoes chain (the original first, then each page it was read as, at most four) on UTF-8
// input, writing the original as UTF-8 to out; a byte order mark at the start is kept. The
// input is checked whole before OutputFull is told, with the exact size the result needs.
UndoResult UndoReadings(std::span<const int> chain, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out);

}  // namespace korvane::core
