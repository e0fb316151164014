#include "repair_pieces.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {
namespace {

int Page(std::string_view name) {
  int page = -1;
  EXPECT_EQ(korvane_codepage_find(name.data(), name.size(), 0, &page), KORVANE_OK) << name;
  return page;
}

std::span<const unsigned char> Bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

struct Outcome {
  korvane_status status = KORVANE_OK;
  std::string bytes;
};

// The whole text repaired at once: what the pieces must come to.
Outcome AtOnce(std::string_view text, const std::vector<int>& chain) {
  std::vector<unsigned char> out(KORVANE_CONVERT_BOUND(text.size()));
  std::size_t produced = 0;
  const korvane_status status = korvane_repair(text.data(), text.size(), chain.data(), chain.size(),
                                               out.data(), out.size(), &produced);
  return {status,
          status == KORVANE_OK
              ? std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced))
              : ""};
}

// The text repaired in pieces cut where Cut allows, in windows of `window` bytes.
Outcome InPieces(std::string_view text, const std::vector<int>& chain, std::size_t window) {
  PieceRepair repair(chain);
  Outcome outcome;
  std::vector<unsigned char> out;
  while (!text.empty()) {
    // A window with no place to cut grows, as korvane's does.
    std::size_t cut = 0;
    for (std::size_t size = window; cut == 0; size *= 2) {
      const std::string_view held = text.substr(0, size);
      cut = held.size() < size ? held.size() : repair.Cut(Bytes(held));
    }
    std::size_t produced = 0;
    if (repair.Repair(Bytes(text.substr(0, cut)), out, produced) == KORVANE_OK) {
      outcome.bytes.append(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
    }
    text.remove_prefix(cut);
  }
  outcome.status = repair.Failure();
  if (outcome.status != KORVANE_OK) {
    outcome.bytes.clear();
  }
  return outcome;
}

TEST(PieceRepair, PiecesComeToWhatTheWholeTextDoesFailuresAndAll) {
  const int latin1 = Page("iso-8859-1");
  const int cp437 = Page("cp437");
  const int cp775 = Page("cp775");
  const std::vector<int> twice = {KORVANE_UTF8, latin1, latin1};
  const std::vector<int> dos = {cp775, cp437};
  // "žąsis" written as UTF-8, read as Latin-1 twice; and CP775 bytes read as CP437.
  const std::string goose2 = "\xc3\x83\xc2\x85\xc3\x82\xc2\xbe\xc3\x83\xc2\x84\xc3\x82\xc2\x85sis ";
  const std::string goose437 = "\xe2\x95\xa1\xc3\xa0sis ";  // CP775 B5 85 read as CP437
  const std::string goose1257 = "\xc3\xbesis ";             // windows-1257 FE read as Latin-1
  const std::string lost = "\xef\xbf\xbd ";                 // U+FFFD: no byte reads so
  const std::string loneA = "\xc3\x83 ";                    // a lone C3 after one layer
  struct Case {
    const char* what;
    const std::vector<int>& chain;
    std::string text;
  };
  std::string clean2;
  std::string clean437;
  std::string clean1257;
  for (int i = 0; i < 40; ++i) {
    clean2 += goose2 + "\n";
    clean437 += goose437 + "\n";
    clean1257 += goose1257 + "\n";
  }
  const std::string undefined = "\xc2\xa1 ";  // A1, which windows-1257 leaves undefined
  const std::vector<int> windows = {Page("windows-1257"), latin1};
  const std::vector<Case> cases = {
      {"clean, two layers", twice, clean2},
      {"clean, from a DOS page", dos, clean437},
      {"a byte order mark first", dos, "\xef\xbb\xbf" + clean437},
      {"a byte order mark after a line", dos, clean437 + "\xef\xbb\xbf" + clean437},
      {"a check failure before an undoing failure of the same layer", twice,
       clean2 + loneA + clean2 + lost + clean2},
      {"an undoing failure before a check failure", twice, clean2 + lost + clean2 + loneA + clean2},
      {"two undoing failures", twice, clean2 + lost + clean2 + lost},
      {"a check failure alone, late", twice, clean2 + clean2 + loneA},
      {"a byte the original page leaves undefined", windows, clean1257 + undefined + clean1257},
      {"an undefined byte before a lost character", windows,
       clean1257 + undefined + clean1257 + lost + clean1257},
  };
  for (const Case& c : cases) {
    const Outcome whole = AtOnce(c.text, c.chain);
    for (const std::size_t window :
         {std::size_t{8}, std::size_t{33}, std::size_t{100}, c.text.size() + 1}) {
      SCOPED_TRACE(testing::Message() << c.what << ", windows of " << window);
      const Outcome pieces = InPieces(c.text, c.chain, window);
      EXPECT_EQ(pieces.status, whole.status);
      EXPECT_EQ(pieces.bytes, whole.bytes);
    }
  }
}

TEST(PieceRepair, CutsAfterAnAsciiByteThatNoByteOrderMarkFollows) {
  const PieceRepair repair(std::vector<int>{KORVANE_UTF8, Page("iso-8859-1")});
  // The three bytes after a cut must be held to tell it from a mark.
  EXPECT_EQ(repair.Cut(Bytes("ab\xc3\xa9\xc3\xa9")), 2U);
  EXPECT_EQ(repair.Cut(Bytes("ab\xc3\xa9")), 1U);
  EXPECT_EQ(repair.Cut(Bytes("a\xef\xbb\xbf\xc3\xa9")), 0U);
  EXPECT_EQ(repair.Cut(Bytes("a b\xef\xbb\xbf\xc3")), 2U);
  EXPECT_EQ(repair.Cut(Bytes("\xc3\xa9\xc3\xa9\xc3\xa9")), 0U);
  EXPECT_EQ(repair.Cut(Bytes("\x01\x02\x03\x04\x05")), 0U);  // controls: no cut there
  EXPECT_EQ(repair.Cut(Bytes("x\n\xc3\xa9\xc3")), 2U);
}

}  // namespace
}  // namespace korvane::cli
