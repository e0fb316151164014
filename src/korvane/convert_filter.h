// korvane convert -: standard input to standard output, the charset decided on its first MiB,
// then streamed. A read or write error ends it, carried to the run's one exit point (the
// report).
#pragma once

#include "options.h"
#include "report.h"

namespace korvane::cli {

void ConvertStandardInput(const Options& options, Report& report);

}  // namespace korvane::cli
