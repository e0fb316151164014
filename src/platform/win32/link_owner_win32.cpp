#include "win32/link_owner_win32.h"

#include <aclapi.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace korvane::platform {
namespace {

using GetSecurityInfoCall = DWORD(WINAPI*)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*,
                                           PSID*, PACL*, PACL*, PSECURITY_DESCRIPTOR*);

// A SID's bytes: revision, count, the 6-byte authority and `count` 32-bit parts.
std::vector<unsigned char> OwnerOf(GetSecurityInfoCall getSecurityInfo, HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<unsigned char> bytes;
  if (getSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) == ERROR_SUCCESS &&
      owner != nullptr) {
    constexpr std::size_t kHead = 8;
    const auto* sid = static_cast<const unsigned char*>(owner);
    const std::size_t size = kHead + std::size_t{4} * sid[1];
    bytes.assign(sid, sid + size);
  }
  if (descriptor != nullptr) {
    LocalFree(descriptor);
  }
  return bytes;
}

}  // namespace

// GetSecurityInfo lives in advapi32.dll, loaded from the system folder only when a link is met:
// the programs import nothing but KERNEL32 and msvcrt, and most runs meet no link.
bool SameOwner(HANDLE a, HANDLE b) {
  HMODULE advapi = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (advapi == nullptr) {
    return false;
  }
  // FARPROC is the type of every procedure GetProcAddress finds; this one is GetSecurityInfo.
  const auto getSecurityInfo = reinterpret_cast<GetSecurityInfoCall>(  // NOLINT
      reinterpret_cast<void*>(GetProcAddress(advapi, "GetSecurityInfo")));
  bool same = false;
  if (getSecurityInfo != nullptr) {
    const std::vector<unsigned char> first = OwnerOf(getSecurityInfo, a);
    same = !first.empty() && first == OwnerOf(getSecurityInfo, b);
  }
  FreeLibrary(advapi);
  return same;
}

}  // namespace korvane::platform
