// What a command says about each file, as records: a line on standard output (TAB or colon
// separated, ended by a newline or, with -0, a NUL), or with --json one JSON object a line.
// Errors go to standard error as "korvane: PATH: WHY" and, with --json, to standard output as
// objects too. A record is rendered on any thread (Render is const) and emitted on one, in
// order; the report counts outcomes and ends a JSON run with a summary object. Once standard
// output is lost (a reader gone, a full disk, a write error) nothing more is written to it, and
// the run ends with status 2 and "korvane: standard output lost: WHY", naming each file renamed
// whose line could not be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "progress.h"
#include "summary.h"

namespace korvane::cli {

enum class RecordType { File, Skipped, Error, Name };

struct ReportStyle {
  bool json = false;
  bool nullEnded = false;  // -0: plain-text records end with NUL
  bool quiet = false;      // only errors (and, with --json, the summary)
  bool flushEach = false;  // each record sent out at once, so a run broken off has told of it
  bool stats = false;      // --stats: the summary line on standard error, terminal or not
};

// One record ready for the streams.
struct Rendered {
  Outcome outcome = Outcome::Done;
  bool counted = true;  // a file or a skipped name, not an error outside any file
  std::uint64_t bytes = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
  // What the record counts as in the summary line ("converted", "ascii", "unclear"...); a file's
  // is set by its command, a skipped name's and a renamed name's by Render. Empty: an error.
  std::string kind;
};

class Report {
 public:
  explicit Report(ReportStyle style);

  // A file's record: line() gives the plain-text form (without its end), fields() what the JSON
  // object holds after "type" and "path"; only the one the style needs is called.
  template <typename Line, typename Fields>
  Rendered Render(RecordType type, Outcome outcome, std::string_view path, std::uint64_t bytes,
                  Line&& line, Fields&& fields) const {
    Rendered record;
    record.outcome = outcome;
    record.bytes = bytes;
    record.kind = DefaultKind(type, outcome);
    if (style_.quiet) {
      return record;
    }
    if (style_.json) {
      record.out = JsonRecord(type, path, fields());
    } else {
      record.out = line();
      record.out += style_.nullEnded ? '\0' : '\n';
    }
    return record;
  }
  // An error about a path (empty: none), as "korvane: PATH: WHY"; Left for a refusal that has
  // no line of its own (standard input).
  Rendered RenderError(std::string_view path, std::string_view why,
                       Outcome outcome = Outcome::Failed) const;

  // False when the record has something for standard output and it could not be written (now
  // or, standard output being lost, before).
  bool Emit(const Rendered& record);
  void Error(std::string_view path, std::string_view why, Outcome outcome = Outcome::Failed) {
    Emit(RenderError(path, why, outcome));
  }

  // Standard output is lost, by a write of the caller's own.
  void LoseOutput(int error) { lost_ = lost_ != 0 ? lost_ : error; }
  bool OutputLost() const { return lost_ != 0; }
  // A file renamed whose record could not be written: named at the end.
  void NoteUntold(std::string path) { untold_.push_back(std::move(path)); }

  // Ends the output (the JSON summary, then a flush; the summary line on standard error) and
  // gives the exit status.
  int Finish();

  const ReportStyle& Style() const { return style_; }

 private:
  // {"type", "path", the fields...} and a newline.
  static std::string JsonRecord(RecordType type, std::string_view path,
                                const nlohmann::ordered_json& fields);
  static std::string DefaultKind(RecordType type, Outcome outcome);
  Summary MakeSummary() const;

  // Sends the lines gathered on their way: standard output is written through the platform's
  // own calls, each piece whole or its error kept.
  void Flush();
  // Lines are gathered up to this size before they are written (unless each goes at once).
  static constexpr std::size_t kOutputPiece = std::size_t{1} << 16;

  ReportStyle style_;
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
