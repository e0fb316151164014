// Decoding a member code page to UTF-8 and encoding UTF-8 into one, a piece at a time: a piece
// may end anywhere, and an encoding stream keeps a character split across pieces until the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codepage/code_pages.h"
#include "codepage/utf8_rules.h"

namespace korvane::core {

enum class CodecStop : std::uint8_t { Done, OutputFull, NoMapping, InvalidUtf8 };

// How far a call got. On NoMapping and InvalidUtf8, errorIndex is where the offending byte or
// character starts, counted from the start of the pending bytes the call began with (so below
// pendingBefore when it started in an earlier piece), and errorValue is the byte or character.
struct CodecProgress {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  CodecStop stop = CodecStop::Done;
  std::uint64_t substitutions = 0;
  std::size_t errorIndex = 0;
  std::uint32_t errorValue = 0;
};

// Decodes until the input is used up, the output cannot take the next character, or (without
// substitute) at an undefined byte, which is left unconsumed.
CodecProgress DecodeCodePage(CodePageId page, bool substitute, std::span<const std::uint8_t> in,
                             std::span<char> out);
// The plain byte-at-a-time loop: the reference the fast path is tested against.
CodecProgress DecodeCodePageReference(CodePageId page, bool substitute,
                                      std::span<const std::uint8_t> in, std::span<char> out);

// Encodes until the input is used up (a character cut off at its end goes to pending and counts
// as consumed), the output is full, at a character the page lacks (without substitute) or at
// bytes that are not UTF-8; the offending character stays unconsumed.
CodecProgress EncodeCodePage(CodePageId page, bool substitute, Utf8Pending& pending,
                             std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// Copies UTF-8 that is well formed, with the same pieces, pending character and stops as
// EncodeCodePage (never NoMapping).
CodecProgress CopyUtf8(Utf8Pending& pending, std::span<const std::uint8_t> in,
                       std::span<std::uint8_t> out);

}  // namespace korvane::core
