/*
 * Asks for the 128-bit file ID first and falls back to the by-handle query if that call fails,
 * shaping both answers so they compare equal.
 */
#include "win32/file_identity.h"

#include <cstring>

namespace korvane::platform {

namespace {

std::optional<FileIdentity> ByHandleIdentity(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) {
    return std::nullopt;
  }
  FileIdentity identity;
  identity.volume = information.dwVolumeSerialNumber;
  // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 2 give
  // 0x100000002.
  identity.low =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) | information.nFileIndexLow;
  return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  constexpr std::uint64_t kSerialBits = 0xFFFFFFFFU;
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) == 0) {
    return ByHandleIdentity(handle);
  }
  FileIdentity identity;
  // The fallback has only a 32-bit serial; unmasked upper bits would make one file's two
  // identities differ.
  identity.volume = id.VolumeSerialNumber & kSerialBits;
  static_assert(sizeof id.FileId.Identifier == 2 * sizeof identity.low);
  std::memcpy(&identity.low, id.FileId.Identifier, sizeof identity.low);
  std::memcpy(&identity.high, id.FileId.Identifier + sizeof identity.low, sizeof identity.high);
  return identity;
}

}  // namespace korvane::platform
