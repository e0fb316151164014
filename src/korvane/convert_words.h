// The words of convert's lines: what was done to a file, and why one was left as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "file_verdict.h"
#include "reading_difference.h"
#include "replace_file.h"
#include "transcoder.h"

namespace korvane::cli {

struct ConvertPlan;

// A side's name: "cp775", "utf-8".
std::string NameOf(Encoding encoding);

// A conversion done: the pair, and how many characters --substitute replaced.
std::string DoneWords(const ConvertPlan& plan, std::uint64_t substitutions,
                      bool declarationChanged);
// A mojibake file repaired (and converted on, to a target other than UTF-8).
std::string RepairedWords(const InputVerdict& verdict, const ConvertPlan& plan);
// One left because the reverse of its readings is not exact, by the library's status.
std::string NotRepairedWords(const InputVerdict& verdict, korvane_status status);
// What a conversion adds when the file had other names: ", split from its 2 other names".
std::string SplitWords(std::uint64_t names);
// What refuses a file before anything is made for it ("" for nothing).
std::string ObstacleWords(korvane::platform::Obstacle obstacle, const std::string& shownBackup);
// A file whose security label could not be carried over.
std::string LabelWords(const korvane::platform::Replacement& replacement);
// An unclear verdict's two readings where they first differ, after the line's words.
std::string DifferenceWords(const DifferingWords& words, std::string_view first,
                            std::string_view second);

}  // namespace korvane::cli
