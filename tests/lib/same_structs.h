// Equality of the structs the C API fills, field by field: they have padding that memcmp would
// compare. Shared by the API tests and the verdict fuzzer.
#pragma once

#include <cstddef>
#include <cstring>

#include "korvane/korvane.h"

namespace korvane_test {

inline bool SameVerdict(const korvane_verdict& a, const korvane_verdict& b) {
  if (a.kind != b.kind || a.codepage != b.codepage || a.confidence != b.confidence ||
      a.runner_up != b.runner_up || a.runner_up_confidence != b.runner_up_confidence ||
      a.input_size != b.input_size || a.chain_length != b.chain_length ||
      std::strcmp(a.language, b.language) != 0) {
    return false;
  }
  for (std::size_t i = 0; i < a.chain_length && i < KORVANE_VERDICT_MAX_CHAIN; ++i) {
    if (a.chain[i] != b.chain[i]) {
      return false;
    }
  }
  return true;
}

inline bool SameReport(const korvane_report& a, const korvane_report& b) {
  if (a.total != b.total || a.row_count != b.row_count) {
    return false;
  }
  for (std::size_t i = 0; i < a.row_count; ++i) {
    const korvane_report_row& x = a.rows[i];
    const korvane_report_row& y = b.rows[i];
    if (x.entry != y.entry || x.percent != y.percent || x.score != y.score ||
        x.unique != y.unique || x.exclusive != y.exclusive || std::strcmp(x.seen, y.seen) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace korvane_test
