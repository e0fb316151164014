// The verdict's phases one at a time: what counting leaves for each byte, the UTF-8 validator,
// the binary rule at its edges, and the member choice when nothing tells the members apart.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "codepage/code_pages.h"
#include "codepage/common_member.h"
#include "verdict/member_choice.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"
#include "verdict_input.h"

namespace {

using korvane_test::Bytes;

using korvane::core::ContextIndex;
using korvane::core::Neighbour;
using korvane::core::VerdictCounts;
using korvane::core::VerdictKind;

VerdictCounts Count(std::string_view text, std::size_t piece) {
  VerdictCounts counts;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    korvane::core::FeedVerdict(counts, Bytes(text.substr(at, piece)));
  }
  korvane::core::FinishVerdictCounts(counts);
  return counts;
}

// Each high byte is counted once, in the context of its two neighbours, whatever the pieces; a
// blank before a digit is a blank with a digit beyond it.
TEST(VerdictCounting, EachHighByteLandsInItsContextAcrossPieces) {
  struct Case {
    std::string_view text;
    Neighbour before;
    Neighbour after;
  };
  const std::array<Case, 7> cases{{
      {"\xD0", Neighbour::Edge, Neighbour::Edge},
      {"a\xD0 ", Neighbour::Lower, Neighbour::Separator},
      {"A\xD0Z", Neighbour::Upper, Neighbour::Upper},
      {"\n\xD0.", Neighbour::Separator, Neighbour::Mark},
      {"x \xD0 7", Neighbour::Separator, Neighbour::BlankDigit},
      {"(\xD0\x80", Neighbour::Mark, Neighbour::High},
      {"7\xD0\t", Neighbour::Mark, Neighbour::Separator},
  }};
  for (const Case& row : cases) {
    for (std::size_t piece = 1; piece <= row.text.size(); ++piece) {
      const VerdictCounts counts = Count(row.text, piece);
      EXPECT_EQ(counts.contexts[0xD0 - 0x80][ContextIndex(row.before, row.after)], 1U)
          << row.text << " in pieces of " << piece;
      EXPECT_EQ(korvane::core::HistogramOf(counts).counts[0xD0], 1U) << row.text;
      EXPECT_EQ(counts.size, row.text.size());
    }
  }
}

// Reset clears only what feeding wrote; whatever was fed, it must end as a new state does.
TEST(VerdictCounting, ResetLeavesTheEmptyStateWhateverWasFed) {
  using namespace std::string_literals;
  std::string long_text;
  for (int i = 0; i < 9000; ++i) {
    long_text += "\xd0od\xe8i\xb5 \x88\x89 ";
  }
  const auto empty = std::make_unique<VerdictCounts>();
  for (const std::string& text :
       {std::string("plain"), "\xd0ios \xe8ia\xb5\xb6\xb7 \x01\x00 z"s,
        std::string("U\xc5\xbe ") + std::string(3000, 'a') + "\xc5", long_text}) {
    auto counts = std::make_unique<VerdictCounts>();
    for (std::size_t at = 0; at < text.size(); at += 333) {
      korvane::core::FeedVerdict(*counts, Bytes(std::string_view(text).substr(at, 333)));
    }
    korvane::core::FinishVerdictCounts(*counts);
    korvane::core::ResetVerdictCounts(*counts);
    EXPECT_TRUE(*counts == *empty) << text.substr(0, 20);
  }
}

TEST(VerdictCounting, Utf8IsValidOnlyWhenWellFormedToTheEnd) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const std::array<Case, 8> cases{{
      {"\xC4\x85s", true},
      {"\xE2\x80\x9E"
       "a\xF0\x9F\x98\x80",
       true},
      {"\xC4", false},  // cut at the end
      {"\xC4"
       "a",
       false},                      // cut inside
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
  }};
  for (const Case& row : cases) {
    for (std::size_t piece = 1; piece <= row.text.size(); ++piece) {
      EXPECT_EQ(Count(row.text, piece).utf8Valid, row.valid) << row.text << " by " << piece;
    }
  }
  EXPECT_EQ(korvane::core::DecideVerdict(Count("\xC4\x85s", 3)).kind, VerdictKind::Utf8);
}

// One NUL is binary; control bytes are binary from four on, and only above 2% of the input.
TEST(VerdictDecision, TheBinaryRuleAtItsEdges) {
  const auto kindOf = [](std::size_t controls, std::size_t size) {
    std::string text(size, 'a');
    for (std::size_t i = 0; i < controls; ++i) {
      text[i * 2] = '\x01';
    }
    return korvane::core::DecideVerdict(Count(text, text.size())).kind;
  };
  EXPECT_EQ(kindOf(3, 20), VerdictKind::Ascii);
  EXPECT_EQ(kindOf(4, 20), VerdictKind::Binary);
  EXPECT_EQ(kindOf(4, 200), VerdictKind::Ascii);  // exactly 2%
  EXPECT_EQ(kindOf(4, 199), VerdictKind::Binary);
  EXPECT_EQ(korvane::core::DecideVerdict(Count(std::string_view("ok\0", 3), 3)).kind,
            VerdictKind::Binary);
  // Tab, line ends, form feed, EOF and ESC are text.
  EXPECT_EQ(korvane::core::DecideVerdict(Count("\t\r\n\f\x1A\x1B\t\r\n\f\x1A\x1B", 12)).kind,
            VerdictKind::Ascii);
}

// With only the letter codes the members share, each entry's choice is its common member.
TEST(VerdictMemberChoice, NothingThatDiffersGivesTheCommonMember) {
  std::array<korvane::core::CodePageId, korvane::core::MemberPageCount> preference{};
  std::size_t filled = 0;
  for (const int member : korvane::core::CommonMembers) {
    if (member >= 0) {
      preference[filled++] = static_cast<korvane::core::CodePageId>(member);
    }
  }
  for (korvane::core::CodePageId page = 0; page < korvane::core::MemberPageCount; ++page) {
    bool listed = false;
    for (std::size_t i = 0; i < filled; ++i) {
      listed = listed || preference[i] == page;
    }
    if (!listed) {
      preference[filled++] = page;
    }
  }
  const std::array<bool, korvane::core::MemberPageCount> excluded{};
  for (korvane::core::CodePageId page = 0; page < korvane::core::MemberPageCount; ++page) {
    const korvane::core::CharsetId entry = korvane::core::CodePages[page].entry;
    std::string text;
    for (const std::uint8_t code : korvane::core::CharsetRegistry[entry].letterRow) {
      text += "ab";
      text += static_cast<char>(code);
      text += ' ';
    }
    EXPECT_EQ(
        korvane::core::ChooseMember(Count(text, text.size()), page, excluded, preference).page,
        korvane::core::CommonMembers[entry])
        << korvane::core::CodePages[page].name;
  }
}

}  // namespace
