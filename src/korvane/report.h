// Where a command's records go: each is printed (printer.h) on any thread (Render is const) into
// what it shows on standard output, and emitted on one, in order. An error is said on standard
// error as "korvane: PATH: WHY" as well, whatever the format. The report counts the outcomes,
// ends the run with the summary record (printed by the format, and as the --stats line on
// standard error) and gives the exit status: it is the one exit point of a run's records and
// errors. Once standard output is lost (a reader gone, a full disk, a write error) nothing more
// is written to it, and the run ends with status 2 and "korvane: standard output lost: WHY",
// naming each file renamed whose line could not be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "outcome.h"
#include "printer.h"
#include "progress.h"
#include "records.h"
#include "summary.h"

namespace korvane::cli {

// One record printed, ready for the streams.
struct Rendered {
  Outcome outcome = Outcome::Done;
  bool counted = true;  // a file or a skipped name, not an error outside any file
  std::uint64_t bytes = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
  // What the record counts as in the summary line ("converted", "ascii", "unclear", "skipped",
  // "renamed"...). Empty: an error.
  std::string kind;
};

// A fault no step expects (memory, threads, a size past a limit) in the words of an error
// record: what it was, in the exception's own words.
std::string FaultWords(const std::exception& fault);

class Report {
 public:
  // flushEach: each record sent out at once, so that a run broken off has told of it.
  Report(const Options& options, bool flushEach);

  Rendered Render(const DetectedFile& record) const;
  Rendered Render(const ConvertedFile& record) const;
  Rendered Render(const SkippedName& record) const;
  Rendered Render(const RenamedName& record) const;
  Rendered Render(const ErrorRecord& record) const;

  // False when the record has something for standard output and it could not be written (now
  // or, standard output being lost, before).
  bool Emit(const Rendered& record);
  void Error(const ErrorRecord& record) { Emit(Render(record)); }

  // Standard output is lost, by a write of the caller's own.
  void LoseOutput(int error) { lost_ = lost_ != 0 ? lost_ : error; }
  bool OutputLost() const { return lost_ != 0; }
  // A file renamed whose record could not be written: named at the end.
  void NoteUntold(std::string path) { untold_.push_back(std::move(path)); }

  // Ends the output (the summary, then a flush; the summary line on standard error) and gives
  // the exit status.
  int Finish();

 private:
  template <typename Record>
  Rendered Printed(const Record& record, Outcome outcome, std::uint64_t bytes,
                   std::string kind) const {
    Rendered rendered;
    rendered.outcome = outcome;
    rendered.bytes = bytes;
    rendered.kind = std::move(kind);
    if (!quiet_) {
      rendered.out = printer_->Print(record);
    }
    return rendered;
  }
  Summary MakeSummary() const;

  // Sends the lines gathered on their way: standard output is written through the platform's
  // own calls, each piece whole or its error kept.
  void Flush();
  // Lines are gathered up to this size before they are written (unless each goes at once).
  static constexpr std::size_t kOutputPiece = std::size_t{1} << 16;

  std::unique_ptr<Printer> printer_;
  bool quiet_ = false;     // only errors (and the summary of a format that prints one)
  bool eachLine_ = false;  // each line sent at once: flushEach, or a terminal someone reads
  std::string pending_;
  int lost_ = 0;  // the error that lost standard output
  std::vector<std::string> untold_;
  StatusTally tally_;
  KindTally kinds_;
  bool statsShown_ = false;
  Progress progress_;
};

}  // namespace korvane::cli
