#include "win32/utf16_names.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "win32/command_line_wildcards.h"

namespace korvane::platform {

std::wstring WideName(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  // The first call only measures and the second fills. The length is passed in, so no final null
  // is counted.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8Name(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring SystemPath(std::string_view utf8) {
  std::wstring wide = WideName(utf8);
  if (wide.empty() || wide.starts_with(L"\\\\?\\")) {
    return wide;
  }
  // A relative name is long when the current folder's path before it is.
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      return wide;
    }
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length + 1);
  }
  // A folder's path leaves room for an 8.3 name below it.
  constexpr std::size_t kPlainLimit = MAX_PATH - 12;
  if (full.size() < kPlainLimit) {
    return wide;
  }
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

Utf8CommandLine::Utf8CommandLine(int argc, const wchar_t* const* argv) {
  arguments_.reserve(static_cast<std::size_t>(argc));
  if (argc > 0) {
    arguments_.push_back(Utf8Name(argv[0]));
  }
  // The runtime's own split, unless the command line read here splits otherwise: then the
  // arguments are taken as they came, none expanded.
  const std::vector<CommandLineArgument> split = SplitCommandLine(GetCommandLineW());
  const bool agrees = std::cmp_equal(split.size() + 1, argc) &&
                      std::equal(split.begin(), split.end(), argv + 1,
                                 [](const CommandLineArgument& one, const wchar_t* other) {
                                   return one.text == other;
                                 });
  for (int i = 1; i < argc; ++i) {
    if (!agrees) {
      arguments_.push_back(Utf8Name(argv[i]));
      continue;
    }
    for (const std::wstring& name : ExpandArgument(split[static_cast<std::size_t>(i - 1)])) {
      arguments_.push_back(Utf8Name(name));
    }
  }
  pointers_.reserve(arguments_.size() + 1);
  for (std::string& argument : arguments_) {
    pointers_.push_back(argument.data());
  }
  pointers_.push_back(nullptr);
}

}  // namespace korvane::platform
