// Names cross the Windows API in UTF-16 while the program keeps them as UTF-8 bytes: the two
// conversions, shared by the entry point and the file services.
#pragma once

#include <string>
#include <string_view>

namespace vrk::platform {

std::wstring WideName(std::string_view utf8);
std::string Utf8Name(std::wstring_view wide);

}  // namespace vrk::platform
