// JSON Lines, one object a line: "type" and "path" (a path object, null for none) first, then the
// record's fields (json_output.h), the summary last.
#include <string>

#include "json_output.h"
#include "printer.h"

namespace korvane::cli {
namespace {

// Builds the line of a record that has a path; the object is an ordered one, so type and path stay
// in front of the fields merged in after them.
std::string Line(std::string_view type, std::string_view path,
                 const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json object;
  object["type"] = type;
  object["path"] = path.empty() ? nlohmann::ordered_json() : PathJson(path);
  // A field named "type" or "path" would overwrite the one set above, so the records' fields must
  // not use those names.
  object.update(fields);
  return JsonLine(object) + '\n';
}

// Holds no state: each Print makes its whole text, line end included, from the record alone and
// leaves the writing to the caller.
class JsonPrinter final : public Printer {
 public:
  std::string Print(const DetectedFile& record) const override {
    return Line("file", record.path, VerdictJson(record.verdict));
  }
  std::string Print(const ConvertedFile& record) const override {
    return Line("file", record.path, ConvertJson(record.facts, record.message));
  }
  std::string Print(const SkippedName& record) const override {
    // The library reads a list of pairs that each begin with a string as an object, so this is
    // {"reason": ...}, not an array.
    return Line("skipped", record.path, {{"reason", record.reason}});
  }
  // An outcome other than Done is told as "left"; the message says why.
  std::string Print(const RenamedName& record) const override {
    return Line(
        "name", record.path,
        {{"action", record.outcome == Outcome::Done ? "renamed" : "left"},
         {"dry_run", record.dryRun},
         {"folder", record.folder},
         {"name", PathJson(record.name)},
         {"new_name", record.newName.empty() ? nlohmann::ordered_json() : PathJson(record.newName)},
         {"message", record.message}});
  }
  std::string Print(const ErrorRecord& record) const override {
    return Line("error", record.path, {{"message", record.message}});
  }
  std::string Print(const Summary& summary) const override { return SummaryJson(summary); }
  // Does not go through Line, since a charset has no path and its object carries no "path" key,
  // not even a null one.
  std::string Print(const CharsetRecord& record) const override {
    nlohmann::ordered_json object;
    object["type"] = "charset";
    object["name"] = record.name;
    object["iconv"] = record.iconv;
    object["python"] = record.python;
    object["entry"] =
        record.entry.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(record.entry);
    return JsonLine(object) + '\n';
  }
};

}  // namespace

std::unique_ptr<Printer> MakeJsonPrinter() {
  return std::make_unique<JsonPrinter>();
}

}  // namespace korvane::cli
