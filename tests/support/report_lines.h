// The fixed lines of the charset report, as the core composes them and vrk prints them (there
// each followed by CR LF).
#pragma once

#include <string_view>

namespace korvane_test {

inline constexpr std::string_view kReportHeaderLine =
    "Probability   Charset                                      Seen characters";
inline constexpr std::string_view kUniqueLegendLine =
    "  * -- file contains Lithuanian letters unique to this charset";
inline constexpr std::string_view kExclusiveLegendLine =
    "  ! -- file contains no Lithuanian letters outside of this charset";

}  // namespace korvane_test
