// File I/O as the runs use it: block sizes, and reads, writes, seeks and closes that stop the
// process with a runtime error when they fail.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "cli/console.h"
#include "platform/file_services.h"

namespace vrk {

// The window of quick detection: exactly one block of this size.
inline constexpr std::size_t BlockSize = 1024;
// Reads and writes of whole files move up to this much at a time; memory stays fixed.
inline constexpr std::size_t HostBlockSize = std::size_t{128} * 1024;

using IoBuffer = std::array<unsigned char, HostBlockSize>;

// An open file with the text that names it in messages.
struct NamedFile {
  platform::File file;
  std::string_view label;
};

std::size_t ReadOrStop(Console& console, const NamedFile& source, std::span<unsigned char> buffer);
void WriteOrStop(Console& console, const NamedFile& dest, std::span<const unsigned char> bytes);
void SeekOrStop(Console& console, const NamedFile& file, std::uint64_t offset);
void CloseOrStop(Console& console, const NamedFile& file);

}  // namespace vrk
