// The verdict over arbitrary bytes: the kind is one the library names, confidences stay within 0 to
// 100, a code page comes only with the code page kind, and the same bytes fed to a detector in
// pieces (sizes taken from the input) give the whole buffer's verdict.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "korvane/korvane.h"
#include "same_structs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  korvane_verdict whole = KORVANE_VERDICT_INIT;
  Require(korvane_detect(data, size, 0, &whole) == KORVANE_OK, "detect accepts any bytes");
  Require(std::strcmp(korvane_verdict_kind_name(whole.kind), "unknown") != 0,
          "the kind is one the library names");
  Require(whole.confidence <= 100 && whole.runner_up_confidence <= 100, "confidence <= 100");
  Require((whole.kind == KORVANE_VERDICT_CODEPAGE) ==
              (whole.codepage >= 0 && whole.codepage < korvane_codepage_count()),
          "a code page exactly with the code page kind");
  Require(whole.codepage == -1 || whole.codepage != whole.runner_up, "the runner-up differs");
  Require(whole.input_size == size, "every byte is looked at");
  korvane_histogram histogram;
  korvane_histogram_clear(&histogram);
  korvane_histogram_add(&histogram, data, size);
  korvane_report report = KORVANE_REPORT_INIT;
  Require(korvane_report_data(&histogram, &report) == KORVANE_OK, "the report fits its rows");
  Require(report.row_count < static_cast<std::size_t>(korvane_entry_count()),
          "a row per 8-bit entry at most");

  korvane_detector* detector = nullptr;
  Require(korvane_detector_create(&detector) == KORVANE_OK, "a detector is made");
  std::size_t at = 0;
  for (std::size_t step = 0; at < size; ++step) {
    const std::size_t piece = 1 + (data[step % size] * 7U + step) % 97U;
    const std::size_t n = piece < size - at ? piece : size - at;
    korvane_detector_feed(detector, data + at, n);
    at += n;
  }
  korvane_verdict pieces = KORVANE_VERDICT_INIT;
  Require(korvane_detector_finish(detector, &pieces) == KORVANE_OK, "finish succeeds");
  korvane_report piecesReport = KORVANE_REPORT_INIT;
  Require(korvane_detector_report(detector, &piecesReport) == KORVANE_OK, "a finished report");
  korvane_detector_free(detector);
  Require(korvane_test::SameVerdict(pieces, whole), "pieces give the whole verdict");
  Require(korvane_test::SameReport(piecesReport, report), "and the report of the whole buffer");
  return 0;
}
