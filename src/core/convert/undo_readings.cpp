#include "convert/undo_readings.h"

#include <algorithm>
#include <array>

#include "codepage/code_page_tables.h"
#include "codepage/codec_tables.h"
#include "codepage/utf8_rules.h"

namespace korvane::core {
namespace {

constexpr std::array<std::uint8_t, 3> ByteOrderMark = {0xEF, 0xBB, 0xBF};

bool IsPageId(int page) {
  return page >= 0 && static_cast<std::size_t>(page) < CodePageCount;
}

// The next character of valid UTF-8 at bytes[i], its length in length; false if there is none.
bool NextCharacter(std::span<const std::uint8_t> bytes, std::size_t i, std::uint32_t& c,
                   unsigned& length) {
  const Utf8Read read = ReadUtf8(bytes.subspan(i));
  if (read.length <= 0) {
    return false;
  }
  c = read.character;
  length = static_cast<unsigned>(read.length);
  return true;
}

bool IsUtf8(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0;
  unsigned length = 0;
  for (std::size_t i = 0; i < bytes.size(); i += length) {
    if (!NextCharacter(bytes, i, c, length)) {
      return false;
    }
  }
  return true;
}

// One reading undone in place: each character back to the byte it was read from, which is
// never longer. size is the UTF-8 text's on entry and the bytes' on return.
UndoStop UnreadInPlace(CodePageId page, std::span<std::uint8_t> text, std::size_t& size) {
  std::size_t written = 0;
  std::uint32_t c = 0;
  unsigned length = 0;
  for (std::size_t i = 0; i < size; i += length) {
    if (!NextCharacter(text.first(size), i, c, length)) {
      return UndoStop::InvalidUtf8;
    }
    const int b = ByteOfReading(page, c);
    if (b < 0 || CharacterOfReading(page, static_cast<std::uint8_t>(b)) != c) {
      return UndoStop::NoMapping;
    }
    text[written++] = static_cast<std::uint8_t>(b);
  }
  size = written;
  return UndoStop::None;
}

// The original page's bytes (the first size bytes of out) as UTF-8, written from the end so
// that nothing is overwritten before it is read.
UndoResult DecodeInPlace(CodePageId page, std::span<std::uint8_t> out, std::size_t size) {
  std::size_t needed = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t c = CodePageTables[page][out[i]];
    if (c == UndefinedCharacter) {
      return {UndoStop::UndefinedByte, 0};
    }
    needed += Utf8Sequence(c) >> 24U;
  }
  if (needed > out.size()) {
    return {UndoStop::OutputFull, needed};
  }
  std::size_t end = needed;
  for (std::size_t i = size; i-- > 0;) {
    // The low bytes hold the sequence, first byte lowest; the top byte its length.
    const std::uint32_t sequence = Utf8Sequence(CodePageTables[page][out[i]]);
    const std::size_t count = sequence >> 24U;
    end -= count;
    for (std::size_t k = 0; k < count; ++k) {
      out[end + k] = static_cast<std::uint8_t>(sequence >> (8U * k) & 0xFFU);
    }
  }
  return {UndoStop::None, needed};
}

}  // namespace

UndoResult UndoReadings(std::span<const int> chain, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out) {
  if (chain.size() < 2 || (chain[0] != Utf8Reading && !IsPageId(chain[0])) ||
      !std::all_of(chain.begin() + 1, chain.end(), IsPageId)) {
    return {UndoStop::BadChain, 0};
  }
  std::size_t mark = 0;
  if (in.size() >= ByteOrderMark.size() &&
      std::equal(ByteOrderMark.begin(), ByteOrderMark.end(), in.begin())) {
    mark = ByteOrderMark.size();
  }
  if (out.size() < in.size()) {
    return {UndoStop::OutputFull, in.size()};
  }
  std::copy(in.begin(), in.end(), out.begin());
  const std::span<std::uint8_t> text = out.subspan(mark);
  std::size_t size = in.size() - mark;
  for (std::size_t step = chain.size() - 1; step >= 1; --step) {
    const UndoStop stop = UnreadInPlace(static_cast<CodePageId>(chain[step]), text, size);
    if (stop != UndoStop::None) {
      return {stop, 0};
    }
    if (step > 1 || chain[0] == Utf8Reading) {
      if (!IsUtf8(text.first(size))) {
        return {UndoStop::InvalidUtf8, 0};
      }
      continue;
    }
    const UndoResult decoded = DecodeInPlace(static_cast<CodePageId>(chain[0]), text, size);
    return {decoded.stop, mark + decoded.size};
  }
  return {UndoStop::None, mark + size};
}

}  // namespace korvane::core
