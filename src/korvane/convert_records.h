// convert's records, made on any thread and printed at once: a file's (its line's words and its
// facts), a name skipped, a name renamed, an error. Each is sent out as it is made, so a run
// broken off has told of every file it did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file_verdict.h"
#include "json_output.h"
#include "options.h"
#include "records.h"
#include "report.h"
#include "tree_walk.h"

namespace korvane::cli {

class ConvertRecords {
 public:
  ConvertRecords(const Options& options, const Report& report)
      : options_(options), report_(report) {}

  Rendered File(const std::string& path, const std::string& words, const ConvertFacts& facts,
                std::uint64_t size) const {
    return report_.Render(ConvertedFile{path, size, words, facts});
  }
  // A name left, not read for converting, and why; doneBefore: it was done under another name.
  Rendered Skipped(const std::string& path, std::string reason, Outcome outcome, std::uint64_t size,
                   bool doneBefore = false) const {
    return report_.Render(SkippedName{path, size, outcome, std::move(reason), doneBefore});
  }
  // A name renamed or left by --names; newName empty: none was made.
  Rendered Name(const korvane::platform::TreeEntry& entry, const std::string& newName,
                const std::string& words, Outcome outcome) const;
  Rendered Error(std::string_view path, std::string why, Outcome outcome = Outcome::Failed) const {
    return Render(ErrorRecord{std::string(path), std::move(why), outcome});
  }
  Rendered Render(const ErrorRecord& error) const { return report_.Render(error); }
  // "WHAT: the system's words for the error".
  Rendered SystemError(std::string_view path, const std::string& what, int error) const;

  // What the record of a file read tells beside its words.
  ConvertFacts Facts(ConvertAction action, const InputVerdict& verdict) const;
  // A name in a line's words: escaped, except in -0's records, which a reader splits at NUL.
  std::string Shown(const std::string& name) const;

 private:
  const Options& options_;
  const Report& report_;
};

}  // namespace korvane::cli
