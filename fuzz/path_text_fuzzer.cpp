// Path text on arbitrary strings: splitting covers the path exactly, a backup name keeps the
// directory text as typed, expansion is idempotent, and the same-file test is reflexive and
// symmetric. Out-of-range access is left to the sanitizers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "path_text.h"

namespace {

// Cuts the input into a drive letter and three NUL-separated fields, two names and a current
// directory, and checks the path functions against each other on them. CheckSplit tests SplitPath
// by itself first, since the backup name check then relies on its parts. CutSize works out
// separately how long a cut name should be, counting characters when IsUtf8 accepts the text and
// bytes when it does not. The expanded forms of both names then feed the checks on repeated
// expansion and on the same-file test.
bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Cuts the next NUL-terminated field off the front of the input.
std::string_view NextField(std::string_view& input) {
  // Without a NUL the field is everything left and the input becomes empty, so the fields after it
  // come out empty too. From "ab", NUL, "cd" it returns "ab" and leaves "cd".
  const std::size_t end = input.find('\0');
  const std::string_view field = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return field;
}

// Whether the text is UTF-8, decoded by value: each sequence in its shortest form, no surrogate,
// nothing past U+10FFFF. Then the size of its first n characters, counted on lead bytes; bytes
// when it is no UTF-8.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80U   ? 1
                               : lead < 0xC0U ? 0
                               : lead < 0xE0U ? 2
                               : lead < 0xF0U ? 3
                               : lead < 0xF8U ? 4
                                              : 0;
    if (length == 0 || text.size() - i < length) {
      return false;
    }
    // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t value = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0U) != 0x80U) {
        return false;
      }
      value = (value << 6U) | (next & 0x3FU);
    }
    // Indexed by sequence length, with slot 0 as filler. The bytes C0 80 decode to 0, below the
    // 0x80 a two-byte sequence must reach, so they are refused.
    constexpr std::uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < Smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::size_t CutSize(std::string_view text, std::size_t n) {
  if (!IsUtf8(text)) {
    return std::min(text.size(), n);
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The count moves only on bytes that start a character, and the one after the first n ends the
    // cut. With n = 2, a one-byte, a two-byte and a one-byte character give 3, the offset of the
    // third.
    if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U && characters++ == n) {
      return i;
    }
  }
  return text.size();
}

void CheckSplit(std::string_view path) {
  using korvane_fuzz::Require;
  const vrk::PathParts parts = vrk::SplitPath(path);
  Require(parts.directory.data() == path.data(), "the directory starts the path");
  Require(parts.directory.size() + parts.name.size() + parts.extension.size() == path.size(),
          "directory, name and extension cover the path");
  // The positions are compared, not just the text, so the parts must be views into the path
  // itself, without gap or overlap.
  Require(parts.name.data() == path.data() + parts.directory.size() &&
              parts.extension.data() == parts.name.data() + parts.name.size(),
          "the parts follow each other");
  Require(parts.directory.empty() || IsSeparator(parts.directory.back()) ||
              parts.directory.back() == ':',
          "a directory ends in a separator or a drive colon");
  for (const char c : std::string(parts.name) + std::string(parts.extension)) {
    Require(!IsSeparator(c) && c != ':', "no separator after the directory");
  }
  // With the next check this puts the split at the first dot after the directory: "a.b.c" must
  // give "a" and ".b.c", and ".x" an empty name.
  Require(parts.name.find('.') == std::string_view::npos, "the name holds no dot");
  Require(parts.extension.empty() || parts.extension.front() == '.',
          "an extension starts with its dot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  if (size < 1) {
    return 0;
  }
  const char drive = static_cast<char>('A' + data[0] % 26);
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view a = NextField(input);
  const std::string_view b = NextField(input);
  // The current directory as the system gives it: below the root, no separator at either end.
  std::string_view directory = NextField(input);
  // Only the ends are stripped and separators inside stay. A field made of nothing but separators
  // ends up empty.
  while (!directory.empty() && IsSeparator(directory.front())) {
    directory.remove_prefix(1);
  }
  while (!directory.empty() && IsSeparator(directory.back())) {
    directory.remove_suffix(1);
  }

  CheckSplit(a);
  CheckSplit(b);

  const std::string backup = vrk::MakeBackupName(a, b);
  const vrk::PathParts parts = vrk::SplitPath(a);
  Require(std::string_view(backup).substr(0, parts.directory.size()) == parts.directory,
          "a backup name starts with the directory text as typed");
  const std::string_view rest = std::string_view(backup).substr(parts.directory.size());
  // Works back from the result: what precedes the cut extension must be the name. For
  // "d\longfilename.txt" and ".bak" the rest is "longfile.bak", 12 - 4 = 8 bytes of name. The
  // inner min keeps the subtraction from wrapping when the rest is too short.
  const std::size_t nameSize = rest.size() - std::min(rest.size(), CutSize(b, 4));
  Require(
      nameSize == CutSize(parts.name, 8) && rest == std::string(parts.name.substr(0, nameSize)) +
                                                        std::string(b.substr(0, CutSize(b, 4))),
      "then the name cut to 8 characters and the extension cut to 4");

  const std::string expandedA = vrk::ExpandPath(a, drive, directory);
  const std::string expandedB = vrk::ExpandPath(b, drive, directory);
  Require(expandedA.size() >= 3 && expandedA[1] == ':' && expandedA[2] == '\\',
          "an expanded path starts with a drive and its root");
  Require(vrk::ExpandPath(expandedA, drive, directory) == expandedA,
          "expanding an expanded path changes nothing");
  Require(vrk::ExpandPath(expandedA, 'Q', "ELSEWHERE") == expandedA,
          "an expanded path no longer depends on the current drive and directory");

  for (const std::string_view x : {std::string_view(expandedA), a, std::string_view(backup)}) {
    Require(vrk::SameExpandedFile(x, x), "every name is the same file as itself");
  }
  Require(
      vrk::SameExpandedFile(expandedA, expandedB) == vrk::SameExpandedFile(expandedB, expandedA),
      "the same-file test is symmetric");
  Require(vrk::SameExpandedFile(a, b) == vrk::SameExpandedFile(b, a),
          "the same-file test is symmetric on names as typed");
  // Demanded in this direction only: the same-file test may also hold for expansions that differ.
  if (vrk::EqualNoCase(expandedA, expandedB)) {
    Require(vrk::SameExpandedFile(expandedA, expandedB), "equal expansions are the same file");
  }
  return 0;
}
