// Windows leaves wildcards to the program: cmd hands "*.txt" on as it is typed, where a POSIX
// shell gives the names it matches. The command line is split again here, as the C runtime split
// it, to see which `*` and `?` stood outside quotes; an argument with one in its last component
// becomes the names of that folder it matches, as a POSIX shell would give them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// One argument after the program's name, as the C runtime's rules split the command line, and
// whether a `*` or `?` outside quotes lies in its last path component.
struct CommandLineArgument {
  std::wstring text;
  bool wild = false;
};
std::vector<CommandLineArgument> SplitCommandLine(std::wstring_view line);

// Whether `name` matches `pattern` (`*` any run, `?` any one character), ignoring case as the
// file system does.
bool MatchesWildcard(std::wstring_view pattern, std::wstring_view name);

// The names an argument stands for: the folder part as typed followed by each name in that folder
// the last component matches, sorted, hidden and system files left out as `dir` leaves them; the
// argument itself when nothing matches (so it is reported as a missing name), or when it is not
// wild.
std::vector<std::wstring> ExpandArgument(const CommandLineArgument& argument);

}  // namespace korvane::platform
