// The DOS tidying step against a model of what it promises, fed in pieces cut at every kind of
// place, and the promise that a piece it has nothing to change in is passed on, not copied.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dos_leftovers.h"

namespace korvane::cli {
namespace {

using Bytes = std::vector<unsigned char>;

// The whole input at once: a last 0x1A dropped, then CR LF made LF or a lone LF made CR LF.
Bytes Model(Bytes in, TidyChoice choice) {
  if (choice.dropEof && !in.empty() && in.back() == 0x1A) {
    in.pop_back();
  }
  Bytes out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unsigned char byte = in[i];
    if (choice.lineEnds == LineEnds::Lf && byte == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
      continue;
    }
    if (choice.lineEnds == LineEnds::CrLf && byte == '\n' && (i == 0 || in[i - 1] != '\r')) {
      out.push_back('\r');
    }
    out.push_back(byte);
  }
  return out;
}

Bytes Tidied(const Bytes& in, TidyChoice choice, const std::vector<std::size_t>& cuts) {
  DosTidy tidy(choice);
  Bytes out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    const auto piece = tidy.Feed(std::span(in).subspan(from, cut - from));
    out.insert(out.end(), piece.begin(), piece.end());
    from = cut;
  }
  const auto piece = tidy.Feed(std::span(in).subspan(from));
  out.insert(out.end(), piece.begin(), piece.end());
  const auto last = tidy.Finish();
  out.insert(out.end(), last.begin(), last.end());
  return out;
}

constexpr TidyChoice kChoices[] = {
    {LineEnds::Keep, true},  {LineEnds::Lf, false},  {LineEnds::Lf, true},
    {LineEnds::CrLf, false}, {LineEnds::CrLf, true}, {LineEnds::Keep, false},
};

TEST(DosTidy, MatchesTheModelWhereverThePiecesAreCut) {
  // Few letters, so CR, LF and 0x1A meet each other and the cuts often.
  constexpr unsigned char kAlphabet[] = {'a', '\r', '\n', 0x1A, 0xC5};
  std::mt19937 random(20270103);
  for (int round = 0; round < 4000; ++round) {
    Bytes in(random() % 24);
    for (auto& byte : in) {
      byte = kAlphabet[random() % std::size(kAlphabet)];
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at <= in.size(); ++at) {
      if (random() % 3 == 0) {
        cuts.push_back(at);
      }
    }
    for (const TidyChoice choice : kChoices) {
      ASSERT_EQ(Tidied(in, choice, cuts), Model(in, choice))
          << "round " << round << ", line ends " << static_cast<int>(choice.lineEnds)
          << ", drop eof " << choice.dropEof;
    }
  }
}

TEST(DosTidy, SaysWhatItChanged) {
  DosTidy tidy({LineEnds::Lf, true});
  const Bytes in = {'a', '\r', '\n', 'b', '\r', '\n', 0x1A};
  static_cast<void>(tidy.Feed(in));
  static_cast<void>(tidy.Finish());
  EXPECT_TRUE(tidy.Changed());
  EXPECT_EQ(tidy.Changes(), "2 line ends set to lf, end-of-file mark dropped");

  DosTidy untouched({LineEnds::CrLf, true});
  const Bytes done = {'a', '\r', '\n', 0x1A, 'b'};
  static_cast<void>(untouched.Feed(done));
  static_cast<void>(untouched.Finish());
  EXPECT_FALSE(untouched.Changed());
  EXPECT_EQ(untouched.Changes(), "");
}

// Every conversion passes through this step: with nothing asked, or nothing in the piece that the
// choice changes, the piece goes on as it came.
TEST(DosTidy, PassesOnAPieceItDoesNotChange) {
  const Bytes text(1 << 16, 'x');
  Bytes lines = text;
  lines[100] = '\n';
  lines[200] = '\r';
  const struct {
    TidyChoice choice;
    const Bytes& in;
  } cases[] = {
      {{LineEnds::Keep, false}, lines},
      {{LineEnds::Keep, true}, lines},
      {{LineEnds::Lf, false}, text},
      {{LineEnds::CrLf, true}, text},
  };
  for (const auto& [choice, in] : cases) {
    DosTidy tidy(choice);
    const auto out = tidy.Feed(in);
    EXPECT_EQ(out.data(), in.data());
    EXPECT_EQ(out.size(), in.size());
  }
}

}  // namespace
}  // namespace korvane::cli
