/*
 * Composes the phrases for convert's lines, keeping no state between calls. DoneWords and its like
 * give a whole phrase, while SplitWords and DifferenceWords give a tail with its own leading
 * punctuation, to be appended as it is. An empty string from SplitWords or ObstacleWords means
 * there is nothing to say.
 */
#include "convert_words.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "charset_names.h"
#include "convert_plan.h"
#include "shown_name.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

// Why a reverse is not exact, by the library's status.
constexpr std::array<std::pair<korvane_status, std::string_view>, 3> kNotExact = {{
    {KORVANE_ERROR_NO_MAPPING, "a character no reading could have made (bytes were lost)"},
    {KORVANE_ERROR_UNDEFINED_BYTE, "a byte the original page leaves undefined"},
    {KORVANE_ERROR_INVALID_UTF8, "a layer undone is not utf-8"},
}};

}  // namespace

std::string NameOf(Encoding encoding) {
  return std::string(CodepageName(encoding.codepage));
}

std::string DoneWords(const ConvertPlan& plan, std::uint64_t substitutions,
                      bool declarationChanged) {
  // The clauses come in a fixed order: cp775 to utf-8 with a changed declaration and 2
  // substitutions gives "cp775 -> utf-8, declaration changed, 2 characters substituted".
  std::string words = NameOf(plan.from) + " -> " + NameOf(plan.to);
  if (declarationChanged) {
    words += ", declaration changed";
  }
  if (substitutions > 0) {
    words += ", " + std::to_string(substitutions) +
             (substitutions == 1 ? " character substituted" : " characters substituted");
  }
  return words;
}

std::string RepairedWords(const InputVerdict& verdict, const ConvertPlan& plan) {
  std::string words = VerdictName(verdict) + " (" + ChainText(verdict) + "), repaired";
  // The repaired text is UTF-8, so a second step is named only for another target: with cp775 the
  // line ends in "repaired, utf-8 -> cp775".
  return plan.to.IsUtf8() ? words : words + ", utf-8 -> " + NameOf(plan.to);
}

std::string NotRepairedWords(const InputVerdict& verdict, korvane_status status) {
  const auto* found = std::find_if(kNotExact.begin(), kNotExact.end(),
                                   [status](const auto& row) { return row.first == status; });
  // A status outside the table falls back on the library's own text, so the line still gives a
  // reason.
  const std::string why =
      found != kNotExact.end() ? std::string(found->second) : korvane_status_text(status);
  return VerdictName(verdict) + " (" + ChainText(verdict) + "), not repaired: " + why +
         ", left as it is";
}

std::string SplitWords(std::uint64_t names) {
  // The count includes the file's own name, hence the subtraction below: 3 names give "its 2 other
  // names", while 0 or 1 give no tail at all.
  if (names <= 1) {
    return "";
  }
  return names == 2 ? ", split from its other name"
                    : ", split from its " + std::to_string(names - 1) + " other names";
}

std::string ObstacleWords(korvane::platform::Obstacle obstacle, const std::string& shownBackup) {
  using korvane::platform::Obstacle;
  switch (obstacle) {
    case Obstacle::None:
      return "";
    case Obstacle::StickyFolder:
      return "another user's file in a sticky folder that is not yours, not converted";
    case Obstacle::Immutable:
      return "immutable (chattr +i), not converted";
    case Obstacle::AppendOnly:
      return "append-only (chattr +a), not converted";
    case Obstacle::FolderImmutable:
      return "in an immutable folder, not converted";
    case Obstacle::FolderAppendOnly:
      return "in an append-only folder, not converted";
    case Obstacle::BackupNameTooLong:
      // The backup name goes in exactly as given, so the caller has to escape it first; LabelWords
      // does its own escaping.
      return "backup name " + shownBackup + " would be too long, not converted";
    case Obstacle::ReadOnly:
      return "read-only, not converted";
    case Obstacle::InUse:
      return "open in another program, not converted";
  }
  return "";
}

std::string LabelWords(const korvane::platform::Replacement& replacement) {
  return korvane::platform::ErrorText(korvane::platform::LabelError) + " (" +
         ShownName(replacement.label) + "), not converted";
}

std::string DifferenceWords(const DifferingWords& words, std::string_view first,
                            std::string_view second) {
  return "; they differ first at \"" + words.first + "\" (" + std::string(first) + ") and \"" +
         words.second + "\" (" + std::string(second) + ")";
}

}  // namespace korvane::cli
