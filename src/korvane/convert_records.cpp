#include "convert_records.h"

#include "shown_name.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

// The words of a skipped name without their ", skipped", as detect gives them.
std::string Reason(std::string_view words) {
  constexpr std::string_view kSkipped = ", skipped";
  if (words.ends_with(kSkipped)) {
    words.remove_suffix(kSkipped.size());
  }
  return std::string(words);
}

}  // namespace

Rendered ConvertRecords::File(const std::string& path, const std::string& words,
                              const ConvertFacts& facts, std::uint64_t size) const {
  const Outcome outcome = facts.action == ConvertAction::Left ? Outcome::Left : Outcome::Done;
  Rendered record = report_.Render(
      RecordType::File, outcome, path, size, [&] { return Shown(path) + ": " + words; },
      [&] { return ConvertJson(facts, words); });
  record.kind = SummaryKind(facts);
  return record;
}

Rendered ConvertRecords::Skipped(const std::string& path, const std::string& words, Outcome outcome,
                                 std::uint64_t size) const {
  return report_.Render(
      RecordType::Skipped, outcome, path, size, [&] { return Shown(path) + ": " + words; },
      [&] {
        return nlohmann::ordered_json{{"reason", Reason(words)}};
      });
}

Rendered ConvertRecords::Name(const korvane::platform::TreeEntry& entry, const std::string& newName,
                              const std::string& words, Outcome outcome) const {
  return report_.Render(
      RecordType::Name, outcome, entry.path, 0, [&] { return Shown(entry.path) + ": " + words; },
      [&] {
        return nlohmann::ordered_json{
            {"action", outcome == Outcome::Done ? "renamed" : "left"},
            {"dry_run", options_.dryRun},
            {"folder", entry.kind == korvane::platform::EntryKind::Folder},
            {"name", PathJson(entry.name)},
            {"new_name", newName.empty() ? nlohmann::ordered_json() : PathJson(newName)},
            {"message", words}};
      });
}

Rendered ConvertRecords::SystemError(std::string_view path, const std::string& what,
                                     int error) const {
  return report_.RenderError(path, what + ": " + korvane::platform::ErrorText(error));
}

ConvertFacts ConvertRecords::Facts(ConvertAction action, const InputVerdict& verdict) const {
  ConvertFacts facts;
  facts.action = action;
  facts.verdict = options_.fromVerdict ? VerdictName(verdict) : "";
  facts.dryRun = options_.dryRun;
  return facts;
}

std::string ConvertRecords::Shown(const std::string& name) const {
  return options_.nullEnded ? name : ShownName(name);
}

}  // namespace korvane::cli
