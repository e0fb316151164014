// The link-owner rule on Windows: a reparse point (a symbolic link or junction) is followed only
// to what its own owner owns, as tree_walk.h says for every host.
#pragma once

#include <windows.h>

namespace korvane::platform {

// Whether the two handles' files or folders have one owner; false when either owner cannot be
// read (the handle lacks READ_CONTROL, or the file system keeps no owners), so that a link
// nobody can vouch for is not followed.
bool SameOwner(HANDLE a, HANDLE b);

}  // namespace korvane::platform
