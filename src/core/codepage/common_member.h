// The common member of each registry entry: the code page named when nothing in a text tells its
// members apart; and the order the verdict and the mojibake search name members in on equal
// evidence, which puts each entry's common member before its others.
#pragma once

#include <array>

#include "charset/charset_registry.h"
#include "codepage/code_pages.h"

namespace korvane::core {

inline constexpr int NoMember = -1;

inline constexpr std::array<int, CharsetCount> CommonMembers = {NoMember, Cp775,      Cp770,
                                                                Cp771,    Iso8859_13, Iso8859_4};

// 775 before 772 and 774, 771 before 773, ISO-8859-13 before Windows-1257 (which wins only
// through bytes 0x80-0x9F).
inline constexpr std::array<CodePageId, MemberPageCount> MemberPreference = {
    Cp775, Cp771, Iso8859_13, Windows1257, Cp770, Iso8859_4, Cp772, Cp774, Cp773};

namespace common_member_checks {
constexpr bool EachIsAMemberOfItsEntry() {
  for (std::size_t entry = FirstEightBitCharset; entry < CharsetCount; ++entry) {
    const int member = CommonMembers[entry];
    if (member < 0 || CodePages[static_cast<std::size_t>(member)].entry != entry) {
      return false;
    }
  }
  return CommonMembers[AsciiCharset] == NoMember;
}

// Every member once, and each after its entry's common member.
constexpr bool PreferenceFollowsTheCommonMembers() {
  std::array<bool, MemberPageCount> seen{};
  for (const CodePageId page : MemberPreference) {
    if (!IsMemberPage(page) || seen[page]) {
      return false;
    }
    const auto common = static_cast<std::size_t>(CommonMembers[CodePages[page].entry]);
    if (common != page && !seen[common]) {
      return false;
    }
    seen[page] = true;
  }
  return true;
}
}  // namespace common_member_checks
static_assert(common_member_checks::EachIsAMemberOfItsEntry());
static_assert(common_member_checks::PreferenceFollowsTheCommonMembers());

}  // namespace korvane::core
