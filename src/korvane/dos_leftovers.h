// DOS leftovers tidied in the converted output, by choice: a trailing end-of-file mark (0x1A)
// dropped and line ends set to LF or CR LF. The bytes 0x0D, 0x0A and 0x1A stand for themselves
// in every charset korvane writes (UTF-8 and ASCII-based pages), so this works on output bytes,
// a piece at a time; a CR or 0x1A at the end of a piece waits for what follows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane::cli {

enum class LineEnds { Keep, Lf, CrLf };

struct TidyChoice {
  LineEnds lineEnds = LineEnds::Keep;
  bool dropEof = false;
  bool Any() const { return lineEnds != LineEnds::Keep || dropEof; }
};

class DosTidy {
 public:
  explicit DosTidy(TidyChoice choice) : choice_(choice) {}

  // The next piece tidied: the piece itself where nothing in it changes (always when nothing is
  // asked), else a copy valid until the next call.
  std::span<const unsigned char> Feed(std::span<const unsigned char> in);
  // What the last piece held back.
  std::span<const unsigned char> Finish();
  // What was changed, in words ("3 line ends set to lf, end-of-file mark dropped"); empty when
  // nothing was.
  std::string Changes() const;
  bool Changed() const { return lines_ > 0 || eofDropped_; }

 private:
  void Put(unsigned char byte);   // a byte, a 0x1A held back while it may be the last
  void Emit(unsigned char byte);  // a byte past the 0x1A rule, line ends set

  TidyChoice choice_;
  std::vector<unsigned char> out_;
  bool heldCr_ = false;   // with lf: a CR whose next byte is not seen yet
  bool heldEof_ = false;  // with dropEof: a 0x1A that may be the last byte
  bool afterCr_ = false;  // with crlf: the byte written last was a CR
  std::uint64_t lines_ = 0;
  bool eofDropped_ = false;
};

}  // namespace korvane::cli
