// The command-line arguments by 1-based position; a position beyond the count reads as empty.
#pragma once

#include "core_words.h"

#include <span>
#include <string_view>

namespace vrk {

class Arguments {
 public:
  Arguments(int argc, char** argv) : values_(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0) {}

  int Count() const { return values_.empty() ? 0 : static_cast<int>(values_.size() - 1); }

  std::string_view At(int position) const {
    return position >= 1 && position <= Count() ? values_[static_cast<std::size_t>(position)]
                                                : std::string_view();
  }

 private:
  std::span<char*> values_;
};

}  // namespace vrk
