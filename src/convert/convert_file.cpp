/*
 * Translates files block by block through a byte table, in a buffer the caller supplies. One
 * function copies between two open files, the other opens a file by name and rewrites it; both end
 * at a read of zero bytes.
 */
#include "convert/convert_file.h"

#include <cstdint>
#include <string>

namespace vrk {

void ConvertCopy(const Converter& converter, const NamedFile& source, const NamedFile& dest) {
  for (;;) {
    const std::size_t n = ReadOrStop(converter.console, source, converter.buffer);
    if (n == 0) {
      break;
    }
    const std::span<unsigned char> block = converter.buffer.first(n);
    TranslateBytes(converter.table, block);
    WriteOrStop(converter.console, dest, block);
  }
  CloseOrStop(converter.console, dest);
  CloseOrStop(converter.console, source);
}

void ConvertInPlace(const Converter& converter, std::string_view name) {
  const auto opened = platform::OpenRegularFile(name, platform::Access::ReadWrite);
  if (!opened) {
    Fatal(converter.console, "File not found: " + std::string(name));
  }
  const NamedFile file{*opened, name};
  std::uint64_t position = 0;
  for (;;) {
    const std::size_t n = ReadOrStop(converter.console, file, converter.buffer);
    if (n == 0) {
      break;
    }
    const std::span<unsigned char> block = converter.buffer.first(n);
    TranslateBytes(converter.table, block);
    // The read left the file past the block, so it goes back first. With blocks of 1000 bytes, the
    // second is rewritten at 1000.
    SeekOrStop(converter.console, file, position);
    WriteOrStop(converter.console, file, block);
    position += n;
  }
  CloseOrStop(converter.console, file);
}

}  // namespace vrk
