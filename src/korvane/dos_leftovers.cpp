/*
 * Rewrites output bytes piece by piece. Feed keeps back a 0x1A when dropEof is set and passes the
 * rest to Put, which settles line ends into out_, the buffer both Feed and Finish empty first and
 * then return. Finish follows the last piece: a 0x1A still held is dropped, a CR still held is
 * written.
 */
#include "dos_leftovers.h"

namespace korvane::cli {
namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEof = 0x1A;

}  // namespace

void DosTidy::Put(unsigned char byte) {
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
  // afterCr_ outlives a piece, so a CR LF split between two pieces keeps its one CR.
  if (choice_.lineEnds == LineEnds::CrLf && byte == kLf && !afterCr_) {
    out_.push_back(kCr);
    ++lines_;
  }
  afterCr_ = byte == kCr;
  out_.push_back(byte);
}

std::span<const unsigned char> DosTidy::Feed(std::span<const unsigned char> in) {
  out_.clear();
  for (const unsigned char byte : in) {
    // Of two 0x1A at the end, the first is written here and just the second is dropped.
    if (heldEof_) {
      heldEof_ = false;
      Put(kEof);  // not the last byte after all
    }
    if (choice_.dropEof && byte == kEof) {
      heldEof_ = true;
      continue;
    }
    Put(byte);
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
