#include "report.h"

#include <array>
#include <span>
#include <utility>

#include "console_output.h"
#include "file_services.h"
#include "json_output.h"
#include "shown_name.h"
#include "standard_streams.h"

namespace korvane::cli {
namespace {

// The "type" of each record in JSON, in the enum's order.
constexpr std::array<std::string_view, 4> kTypeNames = {"file", "skipped", "error", "name"};

std::string_view TypeName(RecordType type) {
  return kTypeNames[static_cast<std::size_t>(type)];
}

}  // namespace

std::string Report::JsonRecord(RecordType type, std::string_view path,
                               const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json object;
  object["type"] = TypeName(type);
  object["path"] = path.empty() ? nlohmann::ordered_json() : PathJson(path);
  object.update(fields);
  return JsonLine(object) + '\n';
}

Rendered Report::RenderError(std::string_view path, std::string_view why, Outcome outcome) const {
  Rendered record;
  record.outcome = outcome;
  record.counted = !path.empty();
  record.err = "korvane: ";
  if (!path.empty()) {
    record.err += ShownName(path);
    record.err += ": ";
  }
  record.err += why;
  record.err += '\n';
  if (style_.json) {
    record.out = JsonRecord(RecordType::Error, path, {{"message", std::string(why)}});
  }
  return record;
}

std::string Report::DefaultKind(RecordType type, Outcome outcome) {
  switch (type) {
    case RecordType::Skipped:
      return "skipped";
    case RecordType::Name:
      return outcome == Outcome::Done ? "renamed" : "names left";
    case RecordType::File:
    case RecordType::Error:
      break;
  }
  return "";
}

Report::Report(ReportStyle style)
    : style_(style),
      eachLine_(style.flushEach ||
                korvane::platform::IsTerminal(korvane::platform::StandardOutput())),
      statsShown_(style.stats ||
                  (!style.json && !style.quiet &&
                   korvane::platform::IsTerminal(korvane::platform::StandardError()))) {}

void Report::Flush() {
  if (lost_ == 0 && !pending_.empty()) {
    const std::optional<int> console =
        korvane::platform::WriteToConsole(korvane::platform::StandardOutput(), pending_);
    LoseOutput(console ? *console
                       : korvane::platform::WriteAll(
                             korvane::platform::StandardOutput(),
                             std::span(reinterpret_cast<const unsigned char*>(  // NOLINT
                                           pending_.data()),
                                       pending_.size())));
  }
  pending_.clear();
}

bool Report::Emit(const Rendered& record) {
  if (!record.counted && record.out.empty() && record.err.empty()) {
    return true;  // a file not begun (the run was interrupted): nothing to say
  }
  tally_.Note(record.outcome);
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
    written = lost_ == 0;
  }
  if (!record.err.empty()) {
    progress_.Erase();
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
  if (style_.json && lost_ == 0) {
    pending_ += SummaryJson(summary);
  }
  Flush();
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
