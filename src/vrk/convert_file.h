// Pushing a file's bytes through the translation table: into another open file, or back into
// the file itself. Memory is one fixed buffer whatever the size.
#pragma once

#include <span>
#include <string_view>

#include "checked_io.h"
#include "console.h"
#include "convert/translation_table.h"
#include "core_words.h"

namespace vrk {

struct Converter {
  const TranslationTable& table;
  std::span<unsigned char> buffer;
  Console& console;
};

// Copies source to dest through the table; both stay open.
void CopyTranslated(const Converter& converter, const NamedFile& source, const NamedFile& dest);

// Copies source to dest through the table, then closes dest and source.
void ConvertCopy(const Converter& converter, const NamedFile& source, const NamedFile& dest);

// Rewrites the file block by block. A name that does not open for reading and writing as a
// regular file stops the process with "File not found: ".
void ConvertInPlace(const Converter& converter, std::string_view name);

}  // namespace vrk
