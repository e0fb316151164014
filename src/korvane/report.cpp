/*
 * Turns records into Rendered values, then sends these to the two streams in the order they are
 * emitted. Render changes nothing in the report; the running state belongs to Emit, Flush and
 * Finish. Lines for standard output gather in pending_, the first write error stays in lost_, and
 * the tallies grow with each record until Finish makes the summary from them, so Finish comes
 * after the last Emit.
 */
#include "report.h"

#include <new>
#include <span>
#include <utility>

#include "console_output.h"
#include "file_services.h"
#include "shown_name.h"
#include "standard_streams.h"
#include "verdict_words.h"

namespace korvane::cli {

std::string FaultWords(const std::exception& fault) {
  const std::string what = fault.what();
  if (dynamic_cast<const std::bad_alloc*>(&fault) != nullptr) {
    return "out of memory (" + what + ")";
  }
  return "failed: " + what;
}

// With options.stats the closing line is shown even when quiet; without it, the run must be in
// text format, not quiet, and have a terminal on standard error.
Report::Report(const Options& options, bool flushEach)
    : printer_(MakePrinter(options)),
      quiet_(options.quiet),
      eachLine_(flushEach || korvane::platform::IsTerminal(korvane::platform::StandardOutput())),
      statsShown_(options.stats ||
                  (options.format == Format::Text && !options.quiet &&
                   korvane::platform::IsTerminal(korvane::platform::StandardError()))) {}

Rendered Report::Render(const DetectedFile& record) const {
  return Printed(record, record.outcome, record.size, SummaryKind(VerdictName(record.verdict)));
}

Rendered Report::Render(const ConvertedFile& record) const {
  const Outcome outcome =
      record.facts.action == ConvertAction::Left ? Outcome::Left : Outcome::Done;
  return Printed(record, outcome, record.size, SummaryKind(record.facts));
}

Rendered Report::Render(const SkippedName& record) const {
  return Printed(record, record.outcome, record.size, "skipped");
}

Rendered Report::Render(const RenamedName& record) const {
  // A renaming reads no content, so it adds a file but zero bytes to the progress line.
  return Printed(record, record.outcome, 0,
                 record.outcome == Outcome::Done ? "renamed" : "names left");
}

Rendered Report::Render(const ErrorRecord& record) const {
  Rendered rendered;
  rendered.outcome = record.outcome;
  // An error without a path does not advance the progress line, though Emit still tallies its
  // outcome.
  rendered.counted = !record.path.empty();
  rendered.err = "korvane: ";
  if (!record.path.empty()) {
    rendered.err += ShownName(record.path);
    rendered.err += ": ";
  }
  rendered.err += record.message;
  rendered.err += '\n';
  rendered.out = printer_->Print(record);  // even with -q
  return rendered;
}

void Report::Flush() {
  if (lost_ == 0 && !pending_.empty()) {
    const std::optional<int> console =
        korvane::platform::WriteToConsole(korvane::platform::StandardOutput(), pending_);
    // An empty optional from the console call sends the text through WriteAll instead. A result of
    // 0 leaves lost_ at 0, and a later error never replaces the first.
    LoseOutput(console ? *console
                       : korvane::platform::WriteAll(
                             korvane::platform::StandardOutput(),
                             std::span(reinterpret_cast<const unsigned char*>(  // NOLINT
                                           pending_.data()),
                                       pending_.size())));
  }
  // Cleared after a failed write as well, so no text is sent twice and nothing piles up once
  // output is lost.
  pending_.clear();
}

bool Report::Emit(const Rendered& record) {
  if (!record.counted && record.out.empty() && record.err.empty()) {
    return true;  // a file not begun (the run was interrupted): nothing to say
  }
  tally_.Note(record.outcome);
  // An error record has an empty kind: it adds to the record total but to none of the kinds listed
  // in the summary.
  if (!record.kind.empty() && record.outcome != Outcome::Failed) {
    kinds_.Note(record.kind);
  }
  bool written = true;
  if (!record.out.empty()) {
    if (lost_ == 0) {
      progress_.BeforeLine();
      pending_ += record.out;
      if (eachLine_ || pending_.size() >= kOutputPiece) {
        Flush();
      }
    }
    // Read after the flush above, which may just have failed. True can also mean that the line
    // still waits in pending_.
    written = lost_ == 0;
  }
  if (!record.err.empty()) {
    progress_.Erase();
    // Lines gathered earlier go out before the message, so on a shared terminal the error follows
    // the records that came before it.
    Flush();
    WriteMessage(record.err);
  }
  if (record.counted && record.outcome != Outcome::Failed) {
    progress_.FileDone(record.bytes);
  }
  return written;
}

Summary Report::MakeSummary() const {
  Summary summary;
  for (const OutcomeRow& row : kOutcomes) {
    summary.outcomes[static_cast<std::size_t>(row.outcome)] = tally_.Count(row.outcome);
    summary.records += tally_.Count(row.outcome);
  }
  summary.kinds = kinds_.Ordered();
  summary.status = tally_.Status();
  return summary;
}

int Report::Finish() {
  progress_.Erase();
  const Summary summary = MakeSummary();
  if (lost_ == 0) {
    pending_ += printer_->Print(summary);
  }
  Flush();
  // Tested a second time because the flush above may be the write that fails; the exit status is
  // then kStatusError, whatever status the summary carries.
  if (lost_ == 0) {
    if (statsShown_) {
      WriteMessage(SummaryText(summary));
    }
    return tally_.Status();
  }
  WriteMessage(OutputLostMessage(lost_));
  for (const std::string& path : untold_) {
    WriteMessage("korvane: " + ShownName(path) + ": converted, its line lost\n");
  }
  return kStatusError;
}

}  // namespace korvane::cli
