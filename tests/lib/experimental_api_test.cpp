// The experimental part of korvane.h, declared only on request.
#define KORVANE_EXPERIMENTAL
#include <cstddef>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

// A detector in the caller's memory judges as one the library allocates; memory that is too
// small or misaligned is refused.
TEST(ExperimentalApi, ADetectorInTheCallersMemory) {
  alignas(16) static unsigned char memory[KORVANE_DETECT_STACK_BYTES];
  ASSERT_LE(korvane_detector_memory_size(), sizeof memory);
  korvane_detector* detector = nullptr;
  EXPECT_EQ(korvane_detector_init_static(memory, korvane_detector_memory_size() - 1, &detector),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detector_init_static(memory + 1, sizeof memory - 1, &detector),
            KORVANE_ERROR_INVALID_ARGUMENT);
  ASSERT_EQ(korvane_detector_init_static(memory, sizeof memory, &detector), KORVANE_OK);
  const std::string_view text = "Labas \xC4\x85\xC5\xBEuolai ir \xC5\xA1ilai.";
  ASSERT_EQ(korvane_detector_feed(detector, text.data(), text.size()), KORVANE_OK);
  korvane_verdict pieces = KORVANE_VERDICT_INIT;
  ASSERT_EQ(korvane_detector_finish(detector, &pieces), KORVANE_OK);
  korvane_verdict whole = KORVANE_VERDICT_INIT;
  ASSERT_EQ(korvane_detect(text.data(), text.size(), 0, &whole), KORVANE_OK);
  EXPECT_EQ(pieces.kind, KORVANE_VERDICT_UTF8);
  EXPECT_EQ(pieces.kind, whole.kind);
  EXPECT_EQ(pieces.input_size, whole.input_size);
}

}  // namespace
