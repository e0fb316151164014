#include "convert/undo_readings.h"

#include <algorithm>
#include <array>
#include <limits>

#include "codepage/code_pages.h"
#include "codepage/codec_tables.h"
#include "codepage/utf8_rules.h"

namespace korvane::core {
namespace {

constexpr std::array<std::uint8_t, 3> ByteOrderMark = {0xEF, 0xBB, 0xBF};

bool IsPageId(int page) {
  return page >= 0 && static_cast<std::size_t>(page) < CodePageCount;
}

// The readings undone one character of the input at a time, through every layer of the chain
// at once, so that the input is checked whole and the exact size of the result is known
// whatever room out has. Each check has a rank, in the order the layers are undone (the last
// reading first, each undone layer then checked as UTF-8 or decoded); a stop found at one rank
// lets the text go on through the ranks above it only, and the stop of the lowest rank found is
// the one reported: the same as undoing each layer whole before the next.
class Undo {
 public:
  Undo(std::span<const int> chain, std::span<std::uint8_t> out) : chain_(chain), out_(out) {}

  // The top layer's next character; false once nothing can change the outcome.
  bool Push(std::uint32_t c) {
    Unread(chain_.size() - 1, c);
    return stopRank_ > 0;
  }
  void TopStop(UndoStop stop) { Stopped(0, stop); }
  void Write(std::span<const std::uint8_t> bytes) {
    if (size_ + bytes.size() <= out_.size()) {
      std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(size_));
    }
    size_ += bytes.size();
  }
  UndoResult Finish() {
    for (std::size_t step = 1; step < chain_.size(); ++step) {
      if (pending_[step].size > 0) {
        Stopped(CheckRank(step), UndoStop::InvalidUtf8);
      }
    }
    if (stop_ != UndoStop::None) {
      return {stop_, 0};
    }
    return {size_ > out_.size() ? UndoStop::OutputFull : UndoStop::None, size_};
  }

 private:
  std::size_t UnreadRank(std::size_t step) const { return 2 * (chain_.size() - 1 - step); }
  std::size_t CheckRank(std::size_t step) const { return UnreadRank(step) + 1; }

  void Stopped(std::size_t rank, UndoStop stop) {
    if (rank < stopRank_) {
      stopRank_ = rank;
      stop_ = stop;
    }
  }

  // One character of the layer read as chain[step], back to the byte it was read from.
  void Unread(std::size_t step, std::uint32_t c) {
    if (UnreadRank(step) >= stopRank_) {
      return;
    }
    const auto page = static_cast<CodePageId>(chain_[step]);
    const int b = ByteOfReading(page, c);
    if (b < 0 || CharacterOfReading(page, static_cast<std::uint8_t>(b)) != c) {
      Stopped(UnreadRank(step), UndoStop::NoMapping);
      return;
    }
    Below(step, static_cast<std::uint8_t>(b));
  }

  // A byte undone at step: UTF-8 of the layer below, or of the original page at the bottom.
  void Below(std::size_t step, std::uint8_t byte) {
    if (CheckRank(step) >= stopRank_) {
      return;
    }
    if (step == 1 && chain_[0] != Utf8Reading) {
      const std::uint32_t c = CodePageTables[static_cast<CodePageId>(chain_[0])][byte];
      if (c == UndefinedCharacter) {
        Stopped(CheckRank(step), UndoStop::UndefinedByte);
        return;
      }
      const std::uint32_t sequence = Utf8Sequence(c);
      std::array<std::uint8_t, 4> bytes{};
      for (std::size_t k = 0; k < (sequence >> 24U); ++k) {
        bytes[k] = static_cast<std::uint8_t>(sequence >> (8U * k) & 0xFFU);
      }
      Write(std::span(bytes).first(sequence >> 24U));
      return;
    }
    Utf8Pending& pending = pending_[step];
    pending.bytes[pending.size++] = byte;
    const Utf8Read read = ReadUtf8(std::span(pending.bytes).first(pending.size));
    if (read.length < 0) {
      return;
    }
    const std::size_t length = pending.size;
    pending.size = 0;
    if (read.length == 0) {
      Stopped(CheckRank(step), UndoStop::InvalidUtf8);
    } else if (step == 1) {
      Write(std::span(pending.bytes).first(length));
    } else {
      Unread(step - 1, read.character);
    }
  }

  std::span<const int> chain_;
  std::span<std::uint8_t> out_;
  std::size_t size_ = 0;  // written, or that would have been
  std::array<Utf8Pending, 4> pending_{};
  std::size_t stopRank_ = std::numeric_limits<std::size_t>::max();
  UndoStop stop_ = UndoStop::None;
};

}  // namespace

UndoResult UndoReadings(std::span<const int> chain, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out) {
  if (chain.size() < 2 || chain.size() > 4 || (chain[0] != Utf8Reading && !IsPageId(chain[0])) ||
      !std::all_of(chain.begin() + 1, chain.end(), IsPageId)) {
    return {UndoStop::BadChain, 0};
  }
  Undo undo(chain, out);
  std::size_t at = 0;
  if (in.size() >= ByteOrderMark.size() &&
      std::equal(ByteOrderMark.begin(), ByteOrderMark.end(), in.begin())) {
    undo.Write(ByteOrderMark);
    at = ByteOrderMark.size();
  }
  while (at < in.size()) {
    const Utf8Read read = ReadUtf8(in.subspan(at));
    if (read.length <= 0) {
      undo.TopStop(UndoStop::InvalidUtf8);
      break;
    }
    if (!undo.Push(read.character)) {
      break;
    }
    at += static_cast<std::size_t>(read.length);
  }
  return undo.Finish();
}

}  // namespace korvane::core
