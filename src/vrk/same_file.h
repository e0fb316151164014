// Whether two names denote one file by the textual rules of path_text.h, with the host's
// current drive and directories.
#pragma once

#include "core_words.h"

#include <string_view>

namespace vrk {

bool SameFile(std::string_view a, std::string_view b);

}  // namespace vrk
