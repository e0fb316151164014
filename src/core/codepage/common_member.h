// The common member of each registry entry: the code page named when nothing in a text tells its
// members apart.
#pragma once

#include <array>

#include "charset/charset_registry.h"
#include "codepage/code_pages.h"

namespace korvane::core {

inline constexpr int NoMember = -1;

inline constexpr std::array<int, CharsetCount> CommonMembers = {NoMember, Cp775,      Cp770,
                                                                Cp771,    Iso8859_13, Iso8859_4};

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
}  // namespace common_member_checks
static_assert(common_member_checks::EachIsAMemberOfItsEntry());

}  // namespace korvane::core
