// What the fuzz targets of the C API's converter share: a byte's definedness and a converter freed
// with its scope.
#pragma once

#include <cstdint>

#include "fuzz_check.h"
#include "korvane/korvane.h"

namespace korvane_fuzz {

inline bool Defined(int page, std::uint8_t byte) {
  std::uint32_t character = 0;
  return korvane_codepage_unicode(page, byte, &character) == KORVANE_OK;
}

// A converter freed at the end of its scope.
class Converter {
 public:
  Converter(int from, int to, unsigned flags) {
    Require(korvane_converter_create(from, to, flags, &converter_) == KORVANE_OK,
            "a converter is made");
  }
  ~Converter() { korvane_converter_free(converter_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  korvane_converter* get() const { return converter_; }

 private:
  korvane_converter* converter_ = nullptr;
};

}  // namespace korvane_fuzz
