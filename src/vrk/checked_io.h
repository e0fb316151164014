// File I/O as the runs use it: the block size, and reads, writes, seeks and closes that stop the
// process with a runtime error when they fail.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console.h"
#include "core_words.h"
#include "file_services.h"

namespace vrk {

// Reads and writes of whole files move up to this much at a time; memory stays fixed.
inline constexpr std::size_t HostBlockSize = std::size_t{128} * 1024;

// Where file data lands: page-aligned, as copies out of the page cache into a buffer that starts
// inside a page run several times slower. Allocated once per run (std::make_unique_for_overwrite).
struct alignas(4096) IoBuffer {
  std::array<unsigned char, HostBlockSize> bytes;
};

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
