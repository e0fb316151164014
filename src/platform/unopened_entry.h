// What OpenEntry gives, on every host, for an entry it does not open: a folder, a device, an
// entry that could not be looked at, a link refused when it was resolved.
#pragma once

#include <optional>

#include "tree_walk.h"

namespace korvane::platform {

// The input for an entry that is not opened, with `lookError` (the host's error number) for one
// that could not be looked at; nothing for a file to open.
std::optional<OpenedInput> UnopenedEntry(const TreeEntry& entry, int lookError);

}  // namespace korvane::platform
