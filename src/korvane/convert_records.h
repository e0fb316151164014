// convert's records, made on any thread: a file's line (PATH: WORDS) or JSON object, a name
// skipped, an error. Each is sent out as it is made, so a run broken off has told of every file
// it did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file_verdict.h"
#include "json_output.h"
#include "options.h"
#include "report.h"
#include "tree_walk.h"

namespace korvane::cli {

class ConvertRecords {
 public:
  ConvertRecords(const Options& options, const Report& report)
      : options_(options), report_(report) {}

  Rendered File(const std::string& path, const std::string& words, const ConvertFacts& facts,
                std::uint64_t size) const;
  // A name left with a line, not read for converting; words as the line says them ("not a
  // regular file, skipped").
  Rendered Skipped(const std::string& path, const std::string& words, Outcome outcome,
                   std::uint64_t size) const;
  // A name renamed or left by --names: PATH: WORDS, or its JSON object with the old name as it
  // was and the new one (empty: none).
  Rendered Name(const korvane::platform::TreeEntry& entry, const std::string& newName,
                const std::string& words, Outcome outcome) const;
  Rendered Error(std::string_view path, std::string_view why,
                 Outcome outcome = Outcome::Failed) const {
    return report_.RenderError(path, why, outcome);
  }
  // "WHAT: the system's words for the error".
  Rendered SystemError(std::string_view path, const std::string& what, int error) const;

  // What the record of a file read tells beside its words.
  ConvertFacts Facts(ConvertAction action, const InputVerdict& verdict) const;
  // A name in a plain line: escaped, except in -0's records, which a reader splits at NUL.
  std::string Shown(const std::string& name) const;

 private:
  const Options& options_;
  const Report& report_;
};

}  // namespace korvane::cli
