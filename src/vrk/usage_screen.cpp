#include "usage_screen.h"
#include "core_words.h"

#include "charset/charset_registry.h"

namespace vrk {

// The usage screen's version line is part of the program's output contract and stays as the
// first release printed it, whatever version the package carries.
constexpr std::string_view UsageScreenVersion = "0.9.0";

std::vector<std::string> UsageScreen() {
  std::vector<std::string> lines = {
      "Korvane version " + std::string(UsageScreenVersion),
      "Copyright (C) 2026 the Korvane authors",
      "Released under the MIT License; see the file LICENSE.",
      "",
      "Try to autodetect charset:",
      "  vrk [-q] <filename>",
      "",
      "      -q        quick mode: only check first kilobyte",
      "",
      "Convert between charsets:",
      "  vrk -c <charset1> <charset2> [-b <ext>] <filename> ...",
      "",
      "      -b <ext>  create backup files with extension <ext>",
      "                (<ext> should begin with a dot, e.g. -b .bak)",
      "",
      "Use `-' instead of <filename> for standard input",
      "",
      "Possible charset values:",
  };
  for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
    lines.push_back("  " + std::string(CharsetRegistry[id].aliasList));
  }
  lines.push_back("You can also use `" + std::string(CharsetRegistry[AsciiCharset].aliasList) +
                  "' for <charset2>");
  lines.emplace_back("");
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::string&& here.
  std::string note = "Note: only ";
  note += std::to_string(LetterCount);
  note += " Lithuanian national letters are affected.";
  lines.push_back(note);
  return lines;
}

}  // namespace vrk
