// The structs the library fills begin with the size the caller was compiled with. The library
// rejects a size below the struct as 1.0 had it and fills no more than the caller's size, so a
// program built against an older header keeps working when fields are added at the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace korvane::lib {

// Whether the caller's struct holds every field of 1.0, which ends at firstSize.
template <typename Sized>
bool Fits(const Sized* sized, std::size_t firstSize) {
  return sized != nullptr && sized->struct_size >= firstSize;
}

// Copies the library's whole value into the caller's struct, as far as its struct_size goes.
template <typename Sized>
void Deliver(Sized value, Sized& out) {
  value.struct_size = out.struct_size;
  std::memcpy(static_cast<void*>(&out), &value, std::min(out.struct_size, sizeof(Sized)));
}

}  // namespace korvane::lib
