// Which file a handle is, on every Windows: the 128-bit file ID (FILE_ID_INFO), which ReFS needs
// as NTFS does not, or where the system or file system does not give that (before Windows 8,
// FAT, some network file systems) the volume serial and 64-bit file index of the by-handle
// information. Both give the same identity for a file on NTFS, so a handle that only one of them
// answers for is still compared right.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace korvane::platform {

struct FileIdentity {
  // The volume by the serial that both sources give (the low 32 bits of FILE_ID_INFO's).
  std::uint64_t volume = 0;
  std::uint64_t low = 0;   // the file index, or the low half of the file ID
  std::uint64_t high = 0;  // the high half of a 128-bit file ID; 0 for NTFS and the index
  bool operator==(const FileIdentity&) const = default;
  // One 64-bit number for the file on its volume: `low` itself wherever `high` is 0.
  std::uint64_t Folded() const { return low ^ (high * 0x9E3779B97F4A7C15ULL); }
};

// Nothing when the handle is not one of a file or folder on a disk, or neither source answers.
std::optional<FileIdentity> IdentityOf(HANDLE handle);

}  // namespace korvane::platform
