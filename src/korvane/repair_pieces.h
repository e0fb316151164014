// Mojibake repaired a piece at a time, with the outcome of repairing the whole file at once: the
// pieces end where every layer of the chain has a character boundary, and of the pieces that
// fail, the one kept is the failure the whole file's undoing would meet first.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "korvane/korvane.h"

namespace korvane::cli {

class PieceRepair {
 public:
  explicit PieceRepair(std::span<const int> chain);

  // How many of the bytes held may go as one piece: up to the last byte that every page of the
  // chain reads as the same ASCII character (a character of its own in every layer), not
  // followed by a byte order mark, which the library keeps only at the start of the file.
  // 0 when the bytes hold no such place (three bytes after it must be held to tell).
  std::size_t Cut(std::span<const unsigned char> held) const;

  // Repairs one piece into out, resized to what it may need; produced is what it wrote. A
  // failure is noted for Failure(), and out's bytes are then spent.
  korvane_status Repair(std::span<const unsigned char> piece, std::vector<unsigned char>& out,
                        std::size_t& produced);

  // KORVANE_OK, or what the library says of the whole file: the failure of the pieces met
  // first by its undoing, which undoes the whole text one layer at a time, the last first, and
  // checks each layer is UTF-8 before it undoes the next.
  korvane_status Failure() const { return failure_; }

 private:
  // Where in that order the piece's failure is met: 3 a layer, the undoing first, then the
  // check, then the original page's decoding.
  int RankOf(std::span<const unsigned char> piece, korvane_status status,
             std::vector<unsigned char>& scratch) const;
  korvane_status Try(std::span<const unsigned char> piece, std::span<const int> chain,
                     std::vector<unsigned char>& scratch) const;

  std::vector<int> chain_;
  std::array<bool, 128> keeps_{};  // ASCII bytes every page of the chain reads as themselves
  korvane_status failure_ = KORVANE_OK;
  int failureRank_ = 0;
};

}  // namespace korvane::cli
