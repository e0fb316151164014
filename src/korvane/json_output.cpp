#include "json_output.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "charset_names.h"
#include "korvane/korvane.hpp"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

// The "action" of each ConvertAction, in the enum's order.
constexpr std::array<std::string_view, 3> kActionNames = {"converted", "unchanged", "left"};

// A default-constructed ordered_json is null, which is what an empty text turns into.
nlohmann::ordered_json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The letters an entry explains, '.' for those not seen: readable, unlike their codes.
std::string SeenLetters(const korvane_report_row& row) {
  std::string letters;
  const std::array<std::string_view, KORVANE_LETTER_COUNT> names = EntryLetters(row.entry);
  for (std::size_t i = 0; i < names.size(); ++i) {
    letters += row.seen[i] == '.' ? std::string_view(".") : names[i];
  }
  return letters;
}

std::string Base64(std::string_view bytes) {
  std::string text;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // n is below 3 only in the last group; the bytes it lacks go in as zeros.
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n bytes fill n + 1 digits and = pads the rest. The single byte 0x4D makes the group
      // 0x4D0000, whose first two digits are 19 and 16, so the text is TQ==.
      text += k <= n ? kBase64Digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return text;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  // The check is a conversion of UTF-8 to itself: text the converter does not stop on is valid,
  // and the copy is thrown away.
  korvane::Converter check(korvane::Utf8, korvane::Utf8);
  std::string copy;
  return !check.Append(text, copy, KORVANE_FLUSH).Stopped();
}

nlohmann::ordered_json PathJson(std::string_view path) {
  if (IsValidUtf8(path)) {
    return {{"text", std::string(path)}};
  }
  return {{"bytes", Base64(path)}};
}

std::string JsonLine(const nlohmann::ordered_json& object) {
  // Every string put in is valid UTF-8 (names that are not go in as base64), so nothing is
  // replaced here; the handler is there so that a bug shows as U+FFFD, not as an abort.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json ConvertJson(const ConvertFacts& facts, std::string_view words) {
  nlohmann::ordered_json object;
  // The enum value is the index, so a new ConvertAction needs its name at the same place in
  // kActionNames.
  object["action"] = kActionNames[static_cast<std::size_t>(facts.action)];
  object["dry_run"] = facts.dryRun;
  object["verdict"] = TextOrNull(facts.verdict);
  object["from"] = TextOrNull(facts.from);
  object["to"] = TextOrNull(facts.to);
  object["message"] = std::string(words);
  object["backup"] = facts.backup.empty() ? nlohmann::ordered_json() : PathJson(facts.backup);
  object["substitutions"] = facts.substitutions;
  object["repaired"] =
      facts.repaired.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(facts.repaired);
  // Stays null when facts.differ is empty; the first assignment turns it into an object. A page
  // listed twice keeps its last word.
  nlohmann::ordered_json differ;
  for (const auto& [page, word] : facts.differ) {
    differ[page] = word;
  }
  object["differ"] = differ;
  return object;
}

// What the input declares of its charset, or null: the label as written (null for a byte order
// mark), the page it means (null for one korvane has no table for), where it stands, and whether
// the verdict reads the input so.
nlohmann::ordered_json DeclaredJson(const InputVerdict& verdict) {
  static constexpr std::array<std::string_view, 7> kSources = {"",    "mark", "meta", "http-equiv",
                                                               "xml", "css",  "mail"};
  if (verdict.declared_source <= KORVANE_DECLARED_NOWHERE ||
      static_cast<std::size_t>(verdict.declared_source) >= kSources.size()) {
    return nullptr;
  }
  nlohmann::ordered_json object;
  object["label"] = verdict.declared_source == KORVANE_DECLARED_BY_MARK
                        ? nlohmann::ordered_json(nullptr)
                        : nlohmann::ordered_json(DeclaredWords(verdict));
  object["charset"] = verdict.declared == KORVANE_DECLARED_NONE
                          ? nlohmann::ordered_json(nullptr)
                          : nlohmann::ordered_json(std::string(CodepageName(verdict.declared)));
  object["source"] = std::string(kSources[static_cast<std::size_t>(verdict.declared_source)]);
  object["followed"] = verdict.declared_followed != 0;
  return object;
}

nlohmann::ordered_json VerdictJson(const InputVerdict& verdict) {
  nlohmann::ordered_json object;
  object["verdict"] = VerdictName(verdict);
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
    object["charset"] = std::string(CodepageName(verdict.codepage));
  } else if (verdict.kind == KORVANE_VERDICT_UTF8) {
    object["charset"] = "utf-8";
  } else {
    object["charset"] = nullptr;
  }
  object["confidence"] = verdict.confidence;
  if (verdict.runner_up >= 0) {
    object["runner_up"] = std::string(CodepageName(verdict.runner_up));
    object["runner_up_confidence"] = verdict.runner_up_confidence;
  } else {
    object["runner_up"] = nullptr;
    object["runner_up_confidence"] = nullptr;
  }
  object["detail"] = VerdictDetail(verdict);
  // The language's tag ("ru") where the verdict tells one, the competing page of an unclear one.
  object["language"] = verdict.language != nullptr && verdict.language[0] != '\0'
                           ? nlohmann::ordered_json(verdict.language)
                           : nlohmann::ordered_json(nullptr);
  object["rival"] = verdict.rival >= 0
                        ? nlohmann::ordered_json(std::string(CodepageName(verdict.rival)))
                        : nlohmann::ordered_json(nullptr);
  // For a mojibake verdict, the readings the text went through, the original first.
  nlohmann::ordered_json chain = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < verdict.chain_length; ++i) {
    chain.push_back(std::string(CodepageName(verdict.chain[i])));
  }
  object["chain"] = chain;
  object["declared"] = DeclaredJson(verdict);
  // The input ends inside a UTF-8 character (a copy cut short); the bytes before it are UTF-8.
  object["utf8_cut"] = verdict.utf8_cut != 0;
  object["size"] = verdict.input_size;
  nlohmann::ordered_json candidates = nlohmann::ordered_json::array();
  const korvane_report& report = verdict.report;
  for (std::size_t i = 0; i < report.row_count; ++i) {
    const korvane_report_row& row = report.rows[i];
    candidates.push_back({{"charset", EntryName(row.entry)},
                          {"percent", row.percent},
                          {"unique", row.unique != 0},
                          {"exclusive", row.exclusive != 0},
                          {"letters", SeenLetters(row)}});
  }
  object["candidates"] = std::move(candidates);
  return object;
}

}  // namespace korvane::cli
