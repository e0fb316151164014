#include "repair_pieces.h"

#include <cstdint>

namespace korvane::cli {
namespace {

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;
constexpr std::array<unsigned char, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};

bool Failed(korvane_status status) {
  return status != KORVANE_OK && status != KORVANE_OUTPUT_FULL;
}

}  // namespace

PieceRepair::PieceRepair(std::span<const int> chain) : chain_(chain.begin(), chain.end()) {
  for (unsigned byte = 0; byte < keeps_.size(); ++byte) {
    if (byte != kLineFeed && (byte < kFirstPrintable || byte > kLastPrintable)) {
      continue;
    }
    bool kept = true;
    for (const int page : chain_) {
      std::uint32_t character = 0;
      kept = kept && (page == KORVANE_UTF8 ||
                      (korvane_codepage_unicode(page, static_cast<unsigned char>(byte),
                                                &character) == KORVANE_OK &&
                       character == byte));
    }
    keeps_[byte] = kept;
  }
}

std::size_t PieceRepair::Cut(std::span<const unsigned char> held) const {
  for (std::size_t end = held.size() >= kByteOrderMark.size() ? held.size() - kByteOrderMark.size()
                                                              : 0;
       end > 0; --end) {
    const unsigned char last = held[end - 1];
    if (last < keeps_.size() && keeps_[last] &&
        !(held[end] == kByteOrderMark[0] && held[end + 1] == kByteOrderMark[1] &&
          held[end + 2] == kByteOrderMark[2])) {
      return end;
    }
  }
  return 0;
}

korvane_status PieceRepair::Try(std::span<const unsigned char> piece, std::span<const int> chain,
                                std::vector<unsigned char>& scratch) const {
  scratch.resize(KORVANE_CONVERT_BOUND(piece.size()));
  std::size_t produced = 0;
  return korvane_repair(piece.data(), piece.size(), chain.data(), chain.size(), scratch.data(),
                        scratch.size(), &produced);
}

korvane_status PieceRepair::Repair(std::span<const unsigned char> piece,
                                   std::vector<unsigned char>& out, std::size_t& produced) {
  out.resize(KORVANE_CONVERT_BOUND(piece.size()));
  produced = 0;
  const korvane_status status = korvane_repair(piece.data(), piece.size(), chain_.data(),
                                               chain_.size(), out.data(), out.size(), &produced);
  if (Failed(status)) {
    // Ties go to the earlier piece, where the whole text's pass over that layer stops first.
    const int rank = RankOf(piece, status, out);
    if (failure_ == KORVANE_OK || rank < failureRank_) {
      failure_ = status;
      failureRank_ = rank;
    }
  }
  return status;
}

// The chain's readings are undone from the last (n) to the first (1), each then checked to be
// UTF-8, except that the first is decoded from the original page when that is no UTF-8. Shorter
// chains tell where a piece fails: [UTF-8, c(s)..c(n)] undoes and checks the layers from n to s
// alone; [page, c(s)..c(n)] undoes them and decodes, so it fails as an undoing only where the
// undoing of layer s fails.
int PieceRepair::RankOf(std::span<const unsigned char> piece, korvane_status status,
                        std::vector<unsigned char>& scratch) const {
  const int layers = static_cast<int>(chain_.size()) - 1;
  if (status == KORVANE_ERROR_UNDEFINED_BYTE) {
    return 3 * (layers - 1) + 2;
  }
  if (status != KORVANE_ERROR_NO_MAPPING && status != KORVANE_ERROR_INVALID_UTF8) {
    return -1;  // no failure of the text: the library's first word
  }
  int layer = 1;
  std::vector<int> shorter;
  for (int s = layers; s >= 2; --s) {
    shorter.assign(1, KORVANE_UTF8);
    shorter.insert(shorter.end(), chain_.begin() + s, chain_.end());
    if (Failed(Try(piece, shorter, scratch))) {
      layer = s;
      break;
    }
  }
  int phase = 0;  // the undoing
  if (layer > 1 || chain_[0] == KORVANE_UTF8) {
    shorter.assign(1, chain_[static_cast<std::size_t>(layer > 1 ? layer - 1 : 1)]);
    shorter.insert(shorter.end(), chain_.begin() + layer, chain_.end());
    const korvane_status undone = Try(piece, shorter, scratch);
    if (undone != KORVANE_ERROR_NO_MAPPING && undone != KORVANE_ERROR_INVALID_UTF8) {
      phase = 1;  // the layer was undone; its check failed
    }
  }
  return 3 * (layers - layer) + phase;
}

}  // namespace korvane::cli
