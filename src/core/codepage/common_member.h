// The checks on the common member of each registry entry (the code page named when nothing in a
// text tells its members apart) and on the order members are named in on equal evidence, which
// puts each entry's common member before its others; both are in code-pages.toml.
#pragma once

#include <array>

#include "charset/charset_registry.h"
#include "codepage/code_pages.h"

namespace korvane::core {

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

// Every page once in the order pages are named in, the members first in their own order.
constexpr bool PagePreferenceHoldsEveryPage() {
  std::array<bool, CodePageCount> seen{};
  for (std::size_t i = 0; i < CodePageCount; ++i) {
    const CodePageId page = CodePagePreference[i];
    if (page >= CodePageCount || seen[page] ||
        (i < MemberPageCount && page != MemberPreference[i])) {
      return false;
    }
    seen[page] = true;
  }
  return true;
}
}  // namespace common_member_checks
static_assert(common_member_checks::EachIsAMemberOfItsEntry());
static_assert(common_member_checks::PreferenceFollowsTheCommonMembers());
static_assert(common_member_checks::PagePreferenceHoldsEveryPage());

}  // namespace korvane::core
