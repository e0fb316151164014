#include "dos_leftovers.h"

#include <cstring>

namespace korvane::cli {
namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEof = 0x1A;

// The next `needle` at or after `from`, or `end`; the cached answer is kept while it lies ahead.
const unsigned char* NextOf(unsigned char needle, const unsigned char* from,
                            const unsigned char* end, const unsigned char*& cached) {
  if (cached < from) {
    const void* found = std::memchr(from, needle, static_cast<std::size_t>(end - from));
    cached = found == nullptr ? end : static_cast<const unsigned char*>(found);
  }
  return cached;
}

}  // namespace

void DosTidy::Put(unsigned char byte) {
  if (heldEof_) {
    heldEof_ = false;
    Emit(kEof);  // not the last byte after all
  }
  if (choice_.dropEof && byte == kEof) {
    heldEof_ = true;
    return;
  }
  Emit(byte);
}

void DosTidy::Emit(unsigned char byte) {
  if (heldCr_) {
    heldCr_ = false;
    if (byte == kLf) {
      ++lines_;  // CR LF becomes LF
    } else {
      out_.push_back(kCr);
    }
  }
  if (choice_.lineEnds == LineEnds::Lf && byte == kCr) {
    heldCr_ = true;
    return;
  }
  if (choice_.lineEnds == LineEnds::CrLf && byte == kLf && !afterCr_) {
    out_.push_back(kCr);
    ++lines_;
  }
  afterCr_ = byte == kCr;
  out_.push_back(byte);
}

// Only the bytes that can change are looked at one by one: the line end the choice rewrites
// (CR for lf, LF for crlf) and 0x1A; the runs between them are copied whole, or passed on as they
// are when the piece holds none and nothing is held back.
std::span<const unsigned char> DosTidy::Feed(std::span<const unsigned char> in) {
  if (!choice_.Any() || in.empty()) {
    return in;
  }
  const bool lines = choice_.lineEnds != LineEnds::Keep;
  const unsigned char lineNeedle = choice_.lineEnds == LineEnds::Lf ? kCr : kLf;
  const unsigned char* at = in.data();
  const unsigned char* const end = at + in.size();
  const unsigned char* nextLine = lines ? nullptr : end;
  const unsigned char* nextEof = choice_.dropEof ? nullptr : end;
  const auto next = [&] {
    const unsigned char* a = lines ? NextOf(lineNeedle, at, end, nextLine) : end;
    const unsigned char* b = choice_.dropEof ? NextOf(kEof, at, end, nextEof) : end;
    return a < b ? a : b;
  };
  if (!heldCr_ && !heldEof_ && next() == end) {
    afterCr_ = in.back() == kCr;
    return in;
  }
  out_.clear();
  while (at < end) {
    const unsigned char* const special = next();
    if (special > at) {
      // A held CR or 0x1A is settled by the run's first byte; the rest holds nothing to change.
      Put(*at);
      out_.insert(out_.end(), at + 1, special);
      afterCr_ = special[-1] == kCr;
      at = special;
    }
    if (at < end) {
      Put(*at);
      ++at;
    }
  }
  return out_;
}

std::span<const unsigned char> DosTidy::Finish() {
  out_.clear();
  if (heldEof_) {
    heldEof_ = false;
    eofDropped_ = true;
  }
  if (heldCr_) {
    heldCr_ = false;
    out_.push_back(kCr);
  }
  return out_;
}

std::string DosTidy::Changes() const {
  std::string words;
  if (lines_ > 0) {
    words = std::to_string(lines_) + (lines_ == 1 ? " line end" : " line ends") + " set to " +
            (choice_.lineEnds == LineEnds::Lf ? "lf" : "crlf");
  }
  if (eofDropped_) {
    words += std::string(words.empty() ? "" : ", ") + "end-of-file mark dropped";
  }
  return words;
}

}  // namespace korvane::cli
