/*
 * Handles paths as text alone, without asking the system anything. MakeBackupName joins a path's
 * directory, its shortened name and a shortened extension, while ExpandPath builds the absolute
 * form that SameExpandedFile compares. SplitPath serves both sides, and the views it returns point
 * into the caller's text, which must outlive them.
 */
#include "path_text.h"
#include "core_words.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "charset/upper_ascii.h"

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

// The length in bytes of the first n UTF-8 characters of a valid UTF-8 text; nullopt when the text
// is no valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::size_t> Utf8PrefixBytes(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  std::size_t cut = 0;
  std::size_t characters = 0;
  while (at < text.size()) {
    const unsigned lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    // These bounds hold for the second byte only; later ones may span 80 to BF. E0 and F0 raise
    // the lower bound against overlong forms, ED lowers the upper one against surrogates, and F4
    // does so against values past U+10FFFF.
    unsigned low = 0x80U;
    unsigned high = 0xBFU;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0U : 0x80U;
      high = lead == 0xED ? 0x9FU : 0xBFU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90U : 0x80U;
      high = lead == 0xF4 ? 0x8FU : 0xBFU;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    if (text.size() - at < length) {
      return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
      const unsigned next = static_cast<unsigned char>(text[at + i]);
      if (next < (i == 1 ? low : 0x80U) || next > (i == 1 ? high : 0xBFU)) {
        return std::nullopt;
      }
    }
    at += length;
    // The scan goes on after n characters because one invalid byte anywhere makes the whole text
    // be cut by bytes.
    if (++characters <= n) {
      cut = at;
    }
  }
  return cut;
}

// The first n characters: UTF-8 characters when the text is valid UTF-8, bytes otherwise.
std::string_view FirstCharacters(std::string_view text, std::size_t n) {
  return text.substr(0, Utf8PrefixBytes(text, n).value_or(n));
}

// "NAME." becomes "NAME", but "A.B." keeps its last dot, since its extension is ".B.".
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

// "C:\dir\a.b.c" splits into "C:\dir\", "a" and ".b.c". Without a separator or colon the directory
// is empty, and ".profile" is all extension with an empty name.
PathParts SplitPath(std::string_view path) {
  const auto last =
      std::find_if(path.rbegin(), path.rend(), [](char c) { return IsSeparator(c) || c == ':'; });
  const std::size_t directoryEnd = static_cast<std::size_t>(path.rend() - last);
  const std::string_view rest = path.substr(directoryEnd);
  const std::size_t dot = std::min(rest.find('.'), rest.size());
  return {path.substr(0, directoryEnd), rest.substr(0, dot), rest.substr(dot)};
}

// The path's own extension is dropped: "C:\docs\longfilename.txt" with ".backup" gives
// "C:\docs\longfile.bac".
std::string MakeBackupName(std::string_view path, std::string_view extension) {
  const PathParts parts = SplitPath(path);
  std::string result(parts.directory);
  result += FirstCharacters(parts.name, BackupNameLimit);
  result += FirstCharacters(extension, BackupExtensionLimit);
  return result;
}

bool EqualNoCase(std::string_view x, std::string_view y) {
  return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                    [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}

char DriveOfPath(std::string_view path, char currentDrive) {
  return HasDrive(path) ? UpperAscii(path[0]) : currentDrive;
}

std::string ExpandPath(std::string_view path, char currentDrive, std::string_view driveDirectory) {
  const char drive = DriveOfPath(path, currentDrive);
  std::string rest(HasDrive(path) ? path.substr(2) : path);
  // A drive alone does not make a path absolute: "C:a.txt" with the drive directory "WORK" becomes
  // "C:\WORK\A.TXT".
  if (rest.empty() || !IsSeparator(rest.front())) {
    std::string prefix = "\\";
    prefix += driveDirectory;
    if (!driveDirectory.empty()) {
      prefix += '\\';
    }
    rest.insert(0, prefix);
  }

  std::vector<std::string_view> components;
  // The components are views into this string, so it must stay unchanged until they are joined.
  const std::string upper = UpperAscii(rest);
  std::size_t start = 0;
  while (start <= upper.size()) {
    const auto end =
        std::find_if(upper.begin() + static_cast<std::ptrdiff_t>(start), upper.end(), IsSeparator);
    const std::size_t stop = static_cast<std::size_t>(end - upper.begin());
    const std::string_view component(upper.data() + start, stop - start);
    if (component == "..") {
      // At the root there is nothing to remove, so ".." stays there.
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
  // The root itself still needs its separator, as in "C:\".
  if (components.empty()) {
    result += '\\';
  }
  return result;
}

bool SameExpandedFile(std::string_view expandedA, std::string_view expandedB) {
  return EqualNoCase(WithoutLoneDot(expandedA), WithoutLoneDot(expandedB));
}

}  // namespace vrk
