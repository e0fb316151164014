#include "convert_file.h"
#include "core_words.h"

#include <cstdint>
#include <string>

namespace vrk {
namespace {

// Reads the next block of the source and translates it where it lies; empty at the end.
std::span<unsigned char> NextTranslatedBlock(const Converter& converter, const NamedFile& source) {
  const std::size_t n = ReadOrStop(converter.console, source, converter.buffer);
  const std::span<unsigned char> block = converter.buffer.first(n);
  TranslateBytes(converter.table, block);
  return block;
}

}  // namespace

void CopyTranslated(const Converter& converter, const NamedFile& source, const NamedFile& dest) {
  for (auto block = NextTranslatedBlock(converter, source); !block.empty();
       block = NextTranslatedBlock(converter, source)) {
    WriteOrStop(converter.console, dest, block);
  }
}

void ConvertCopy(const Converter& converter, const NamedFile& source, const NamedFile& dest) {
  CopyTranslated(converter, source, dest);
  CloseOrStop(converter.console, dest);
  CloseOrStop(converter.console, source);
}

// Each block is written back where it was read, with no seek between; the first read that
// returns nothing ends the file, so bytes added meanwhile are converted too.
void ConvertInPlace(const Converter& converter, std::string_view name) {
  const auto opened = platform::OpenRegularFile(name, platform::Access::ReadWrite);
  if (!opened) {
    Fatal(converter.console, "File not found: " + std::string(name));
  }
  const NamedFile file{*opened, name};
  for (std::uint64_t position = 0;;) {
    const platform::ReadResult read = platform::ReadAt(file.file, position, converter.buffer);
    if (read.error != 0) {
      StopOnIoError(converter.console, read.error, "read", file.label, file.file);
    }
    if (read.count == 0) {
      break;
    }
    const std::span<unsigned char> block = converter.buffer.first(read.count);
    TranslateBytes(converter.table, block);
    if (const int error = platform::WriteAllAt(file.file, position, block); error != 0) {
      StopOnIoError(converter.console, error, "write", file.label, file.file);
    }
    position += block.size();
  }
  CloseOrStop(converter.console, file);
}

}  // namespace vrk
