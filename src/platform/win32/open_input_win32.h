// Windows opens an input by its path: the walk's names are paths there (the folders are not
// held), resolved as the tree walk's header says for a link, with `within` the walked folder.
#pragma once

#include <string>
#include <string_view>

#include "replace_file.h"

namespace korvane::platform {

// Opens a file for reading; a link is resolved once and, with a non-empty `within` (a folder's
// resolved path), followed only to a file below that folder.
OpenedInput OpenInput(std::string_view name, std::string_view within);
// The resolved path of a folder, for OpenInput's `within`; empty when it cannot be resolved.
std::string ResolvedFolder(std::string_view name);
bool NameExists(std::string_view name);

}  // namespace korvane::platform
