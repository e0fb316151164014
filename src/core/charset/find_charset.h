// Charset lookup by a typed name: the name must stand in an alias list as one or more whole
// blank-separated words, ignoring ASCII case.
#pragma once

#include <optional>
#include <string_view>

#include "charset/charset_registry.h"

namespace korvane::core {

// The entry whose alias list holds the name, or nothing; ASCII is found only when allowed.
std::optional<CharsetId> FindCharset(std::string_view name, bool asciiAllowed);

}  // namespace korvane::core
