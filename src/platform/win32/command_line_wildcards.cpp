/*
 * Splits a command line into arguments while noting which wildcards stood outside quotes, then
 * replaces a wild argument with the names it matches in one folder. SplitCommandLine sets the flag
 * that ExpandArgument relies on, and both cut the text with LastComponent, so they agree on where
 * the pattern begins. A folder is listed whole and each name is tested by MatchesWildcard.
 */
#include "win32/command_line_wildcards.h"

#include <windows.h>

#include <algorithm>

namespace korvane::platform {
namespace {

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Where the last path component of an argument starts.
std::size_t LastComponent(std::wstring_view text) {
  const std::size_t slash = text.find_last_of(L"\\/");
  if (slash != std::wstring_view::npos) {
    return slash + 1;
  }
  // For "C:*.txt" this gives 2, so the drive stays in the folder part and the pattern is "*.txt".
  return text.size() >= 2 && text[1] == L':' ? 2 : 0;
}

std::wstring Upper(std::wstring_view text) {
  std::wstring upper(text);
  // The case the file system ignores, without the locale's special cases.
  if (!upper.empty()) {
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(),
                  static_cast<int>(text.size()), upper.data(), static_cast<int>(upper.size()),
                  nullptr, nullptr, 0);
  }
  return upper;
}

// The folder to list, absolute and with the long-path prefix, so that no length limits it.
std::wstring ListingOf(const std::wstring& folder) {
  const std::wstring given = folder.empty() ? L"." : folder;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // The empty result makes the search in ExpandArgument fail, and the argument then stays as
    // typed.
    if (length == 0) {
      return {};
    }
    // On success the length leaves out the terminating null, so it is below the buffer size;
    // otherwise it is the size needed with the null, and the call is repeated with a larger
    // buffer.
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length + 1);
  }
  if (full.starts_with(L"\\\\?\\")) {
    // Already in the form that takes any length.
  } else if (full.starts_with(L"\\\\")) {
    full = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    full = L"\\\\?\\" + full;
  }
  if (!IsSeparator(full.back())) {
    full += L'\\';
  }
  return full + L'*';
}

}  // namespace

std::vector<CommandLineArgument> SplitCommandLine(std::wstring_view line) {
  std::size_t i = 0;
  // The program's name: up to the closing quote, or the first blank; backslashes are its own.
  if (i < line.size() && line[i] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    i = close == std::wstring_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && !IsBlank(line[i])) {
    ++i;
  }
  std::vector<CommandLineArgument> arguments;
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) {
      ++i;
    }
    if (i == line.size()) {
      return arguments;
    }
    CommandLineArgument argument;
    std::vector<std::size_t> wildAt;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      const wchar_t c = line[i];
      if (c == L'\\') {
        std::size_t count = 0;
        while (i < line.size() && line[i] == L'\\') {
          ++count;
          ++i;
        }
        // Backslashes are halved only before a quote: three and a quote give one backslash and a
        // literal quote, while two and a quote give one backslash and leave the quote to open or
        // close quoting in the next pass.
        if (i < line.size() && line[i] == L'"') {
          argument.text.append(count / 2, L'\\');
          if (count % 2 == 1) {
            argument.text += L'"';
            ++i;
          }
        } else {
          argument.text.append(count, L'\\');
        }
        continue;
      }
      if (c == L'"') {
        // Inside quotes a doubled quote is one literal quote and quoting goes on: "a""b c" is the
        // single argument a"b c.
        if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          argument.text += L'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      if ((c == L'*' || c == L'?') && !quoted) {
        wildAt.push_back(argument.text.size());
      }
      argument.text += c;
      ++i;
    }
    // Known only once the argument is complete: in "*\a.txt" the star is at 0 but the last
    // component starts at 2, so the argument is not wild.
    const std::size_t last = LastComponent(argument.text);
    argument.wild =
        std::any_of(wildAt.begin(), wildAt.end(), [last](std::size_t at) { return at >= last; });
    arguments.push_back(std::move(argument));
  }
}

bool MatchesWildcard(std::wstring_view pattern, std::wstring_view name) {
  const std::wstring p = Upper(pattern);
  const std::wstring n = Upper(name);
  std::size_t pi = 0;
  std::size_t ni = 0;
  std::size_t star = std::wstring::npos;
  std::size_t resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == L'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::wstring::npos) {
      // After a mismatch the latest star takes one more character and matching resumes behind it.
      // With "*ab" and "aab", b fails against the second a, so the star takes the first a and "ab"
      // then fits.
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') {
    ++pi;
  }
  return pi == p.size();
}

std::vector<std::wstring> ExpandArgument(const CommandLineArgument& argument) {
  if (!argument.wild) {
    return {argument.text};
  }
  const std::size_t last = LastComponent(argument.text);
  const std::wstring folder = argument.text.substr(0, last);
  const std::wstring_view pattern = std::wstring_view(argument.text).substr(last);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(ListingOf(folder).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring_view name = found.cFileName;
      // The whole long name must match, so "*.htm" does not take "page.html", and "*.*" takes only
      // names with a dot.
      if (name == L"." || name == L".." ||
          (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0 ||
          !MatchesWildcard(pattern, name)) {
        continue;
      }
      names.emplace_back(name);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  if (names.empty()) {
    return {argument.text};
  }
  // Names equal but for case are ordered by their exact characters, so the result does not depend
  // on the listing's order.
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                           static_cast<int>(b.size()), TRUE);
    return order == CSTR_LESS_THAN || (order == CSTR_EQUAL && a < b);
  });
  for (std::wstring& name : names) {
    name.insert(0, folder);
  }
  return names;
}

}  // namespace korvane::platform
