/*
 * Splits, expands and compares DOS-style paths as plain text, without touching the file system.
 * Expansion yields an upper-case path with a drive and no dot components, the form that the
 * same-file comparison expects.
 */
#include "core/convert/path_text.h"

#include <algorithm>
#include <vector>

#include "core/charset/upper_ascii.h"

namespace vrk {
namespace {

constexpr std::size_t BackupNameLimit = 8;
constexpr std::size_t BackupExtensionLimit = 4;

constexpr bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':';
}

// Makes "C:\A." and "C:\A" compare equal, by dropping an extension that is only a dot.
std::string WithoutLoneDot(std::string_view expanded) {
  const PathParts parts = SplitPath(expanded);
  std::string joined(parts.directory);
  joined += parts.name;
  if (parts.extension != ".") {
    joined += parts.extension;
  }
  return joined;
}

}  // namespace

PathParts SplitPath(std::string_view path) {
  const auto last =
      std::find_if(path.rbegin(), path.rend(), [](char c) { return IsSeparator(c) || c == ':'; });
  // One past the last separator or colon, so the directory keeps it; 0 when there is none.
  const std::size_t directoryEnd = static_cast<std::size_t>(path.rend() - last);
  const std::string_view rest = path.substr(directoryEnd);
  // Splits at the first dot: "a.b.c" gives "a" and ".b.c". Without a dot the extension is empty.
  const std::size_t dot = std::min(rest.find('.'), rest.size());
  return {path.substr(0, directoryEnd), rest.substr(0, dot), rest.substr(dot)};
}

std::string MakeBackupName(std::string_view path, std::string_view extension) {
  const PathParts parts = SplitPath(path);
  std::string result(parts.directory);
  result += parts.name.substr(0, BackupNameLimit);
  // The limit of 4 includes the dot: "LONGFILENAME.TXT" with ".BAK" becomes "LONGFILE.BAK".
  result += extension.substr(0, BackupExtensionLimit);
  return result;
}

bool EqualNoCase(std::string_view x, std::string_view y) {
  return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                    [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}

char DriveOfPath(std::string_view path, char currentDrive) {
  return HasDrive(path) ? UpperAscii(path[0]) : currentDrive;
}

// A relative path starts from driveDirectory, which must belong to the path's own drive. With
// drive C and "WORK\SRC", "..\a.txt" becomes "C:\WORK\A.TXT".
std::string ExpandPath(std::string_view path, char currentDrive, std::string_view driveDirectory) {
  const char drive = DriveOfPath(path, currentDrive);
  std::string rest(HasDrive(path) ? path.substr(2) : path);
  if (rest.empty() || !IsSeparator(rest.front())) {
    std::string prefix = "\\";
    prefix += driveDirectory;
    if (!driveDirectory.empty()) {
      prefix += '\\';
    }
    rest.insert(0, prefix);
  }

  std::vector<std::string_view> components;
  // The components are views into this string, so it must stay unchanged until the result is
  // joined.
  const std::string upper = UpperAscii(rest);
  std::size_t start = 0;
  while (start <= upper.size()) {
    const auto end =
        std::find_if(upper.begin() + static_cast<std::ptrdiff_t>(start), upper.end(), IsSeparator);
    const std::size_t stop = static_cast<std::size_t>(end - upper.begin());
    const std::string_view component(upper.data() + start, stop - start);
    if (component == "..") {
      // At the root, ".." has nothing to remove and is ignored.
      if (!components.empty()) {
        components.pop_back();
      }
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = stop + 1;
  }

  std::string result{drive, ':'};
  for (const std::string_view component : components) {
    result += '\\';
    result += component;
  }
  // The root keeps its backslash, since "C:" alone would mean the drive's current directory.
  if (components.empty()) {
    result += '\\';
  }
  return result;
}

bool SameExpandedFile(std::string_view expandedA, std::string_view expandedB) {
  return EqualNoCase(WithoutLoneDot(expandedA), WithoutLoneDot(expandedB));
}

}  // namespace vrk
