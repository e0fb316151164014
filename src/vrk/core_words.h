// vrk is written in the core's words: the charsets, tables and report it runs are the core's,
// named here without their namespace, and the file services are platform::; what vrk adds
// stays in its own namespace.
#pragma once

namespace korvane::core {}
namespace korvane::platform {}

namespace vrk {
using namespace korvane::core;  // NOLINT(google-build-using-namespace)
namespace platform = korvane::platform;
}  // namespace vrk
