// Valid UTF-8 that is a wrong reading of other bytes: Lithuanian text in a member page read as
// CP437, CP850, Windows-1252 or Latin-1 and saved as UTF-8, or UTF-8 read as Latin-1,
// Windows-1252, Windows-1257, CP775, CP437 or CP850 and saved again (up to two layers). Found by
// undoing each reading exactly and keeping what reads as text clearly better than the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codepage/code_pages.h"

namespace korvane::core {

// The page that stands for UTF-8 in a chain.
inline constexpr int Utf8InChain = -1;
inline constexpr std::size_t MaxChain = 3;
// How much of the input's start the search looks at.
inline constexpr std::size_t MojibakeSampleLimit = 2048;

// The readings the text went through, the original first: {cp775, cp437} is CP775 text read as
// CP437; {utf-8, windows-1252, windows-1252} UTF-8 read so twice.
struct MojibakeChain {
  std::array<int, MaxChain> pages{};
  std::size_t length = 0;
};

// The chain of a UTF-8 sample, or length 0 when it reads best as it is.
MojibakeChain FindMojibake(std::span<const std::uint8_t> utf8);

}  // namespace korvane::core
