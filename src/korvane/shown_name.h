// A file name as the plain per-file lines show it: one line per file whatever the name holds.
#pragma once

#include <string>
#include <string_view>

namespace korvane::cli {

// The name with a backslash before n, t, r for a newline, TAB or carriage return, \xHH for any
// other control character (0x00-0x1F, 0x7F), and (where a backslash is no separator) \\ for a
// backslash; every other byte as it is.
std::string ShownName(std::string_view name);

}  // namespace korvane::cli
