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

Report::Report(ReportStyle style)
    : style_(style),
      eachLine_(style.flushEach ||
                korvane::platform::IsTerminal(korvane::platform::StandardOutput())) {}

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

int Report::Finish() {
  progress_.Erase();
  if (style_.json && lost_ == 0) {
    nlohmann::ordered_json summary;
    summary["type"] = "summary";
    std::uint64_t files = 0;
    for (const OutcomeRow& row : kOutcomes) {
      files += tally_.Count(row.outcome);
    }
    summary["records"] = files;
    for (const OutcomeRow& row : kOutcomes) {
      summary[std::string(row.name)] = tally_.Count(row.outcome);
    }
    summary["status"] = tally_.Status();
    pending_ += JsonLine(summary) + "\n";
  }
  Flush();
  if (lost_ == 0) {
    return tally_.Status();
  }
  WriteMessage(OutputLostMessage(lost_));
  for (const std::string& path : untold_) {
    WriteMessage("korvane: " + ShownName(path) + ": converted, its line lost\n");
  }
  return kStatusError;
}

}  // namespace korvane::cli
