// Names cross the Windows API in UTF-16 while the programs keep them as UTF-8 bytes: the two
// conversions, shared by the entry points and the file services, and the command line in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

std::wstring WideName(std::string_view utf8);
std::string Utf8Name(std::wstring_view wide);
// A path for the file calls: WideName, and once it is too long for the plain form (MAX_PATH, or
// less for a folder) the absolute path with the prefix \\?\ that lifts the limit; short paths
// stay as given, so that the system reads them as it always has (drive-relative names, trailing
// dots).
std::wstring SystemPath(std::string_view utf8);

// The arguments of wmain in UTF-8, as argc and argv for a program that takes bytes, wildcards
// outside quotes expanded (command_line_wildcards.h); argv ends with a null pointer and lives as
// long as this object.
class Utf8CommandLine {
 public:
  Utf8CommandLine(int argc, const wchar_t* const* argv);
  Utf8CommandLine(const Utf8CommandLine&) = delete;
  Utf8CommandLine& operator=(const Utf8CommandLine&) = delete;

  int Count() const { return static_cast<int>(arguments_.size()); }
  char** Arguments() { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
};

}  // namespace korvane::platform
