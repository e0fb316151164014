/*
 * Finds a code page by name, folding the query and each page's names alike before comparing them;
 * pages are tried in id order and the first match wins.
 */
#include <string>

#include "codepage/code_pages.h"

namespace korvane::core {
namespace {

std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (!IsNameSeparator(c)) {
      folded += FoldNameCharacter(c);
    }
  }
  return folded;
}

// Compares whole blank-separated words, so a prefix of an alias does not match.
bool ListHolds(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    const std::size_t blank = list.find(' ');
    if (list.substr(0, blank) == word) {
      return true;
    }
    list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
  }
  return false;
}

}  // namespace

std::optional<CodePageId> FindCodePage(std::string_view name) {
  const std::string key = Folded(name);
  // A name made only of separators folds to nothing and must not match an empty field.
  if (key.empty()) {
    return std::nullopt;
  }
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    const CodePageInfo& info = CodePages[page];
    // Aliases are compared as they stand, so they must be stored already folded.
    if (key == Folded(info.name) || key == Folded(info.iconvName) ||
        key == Folded(info.pythonName) || ListHolds(info.aliases, key)) {
      return page;
    }
  }
  return std::nullopt;
}

}  // namespace korvane::core
