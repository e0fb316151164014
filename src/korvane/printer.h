// A format of korvane's output: a printer gives each record (records.h) the form standard output
// shows of it, its end included ("" for nothing). A new format is a printer in a file of its own
// beside text_printer.cpp and json_printer.cpp, a value of Format with its flag in options.cpp,
// and its line in MakePrinter (printer.cpp).
#pragma once

#include <memory>
#include <string>

#include "options.h"
#include "records.h"
#include "summary.h"

namespace korvane::cli {

class Printer {
 public:
  Printer() = default;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  virtual ~Printer() = default;

  virtual std::string Print(const DetectedFile& record) const = 0;
  virtual std::string Print(const ConvertedFile& record) const = 0;
  virtual std::string Print(const SkippedName& record) const = 0;
  virtual std::string Print(const RenamedName& record) const = 0;
  // (An error is said on standard error too, whatever the format: see report.h.)
  virtual std::string Print(const ErrorRecord& record) const = 0;
  virtual std::string Print(const Summary& summary) const = 0;
  virtual std::string Print(const CharsetRecord& record) const = 0;
};

// The lines of a plain run: detect's PATH TAB VERDICT TAB DETAIL, convert's PATH: WORDS, each
// ended by a newline or, with -0, a NUL; the charsets' table.
std::unique_ptr<Printer> MakeTextPrinter(Command command, bool nullEnded);
// JSON Lines: one object a line, with "type" and "path" first.
std::unique_ptr<Printer> MakeJsonPrinter();

// The printer of the format the options ask for.
std::unique_ptr<Printer> MakePrinter(const Options& options);

}  // namespace korvane::cli
