/*
 * Picks the printer by format alone; the command and -0 reach only the text one.
 */
#include "printer.h"

namespace korvane::cli {

std::unique_ptr<Printer> MakePrinter(const Options& options) {
  switch (options.format) {
    case Format::Json:
      return MakeJsonPrinter();
    case Format::Text:
      break;
  }
  return MakeTextPrinter(options.command, options.nullEnded);
}

}  // namespace korvane::cli
