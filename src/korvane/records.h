// What the commands tell, as data: a record for each name a run meets (a file decided or
// converted, a name skipped or renamed, an error) and the summary it ends with (summary.h), each
// given its form by the printer of the format asked for (printer.h). A record is made and
// printed on any thread; the report (report.h) sends them out in the order of the run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "file_verdict.h"
#include "outcome.h"

namespace korvane::cli {

// What convert did with one file.
enum class ConvertAction { Converted, Unchanged, Left };

struct ConvertFacts {
  ConvertAction action = ConvertAction::Left;
  std::string verdict;  // the verdict's name; empty when the charset was named, not decided
  std::string from;     // the charsets converted between; empty when nothing was converted
  std::string to;
  std::string backup;  // the backup's name, when one was made (or would be, in a dry run)
  std::uint64_t substitutions = 0;
  bool dryRun = false;
  std::vector<std::string> repaired;  // the chain of readings undone, the original first
  // For an unclear verdict, the first words where its two pages' readings differ: page, word.
  std::vector<std::pair<std::string, std::string>> differ;
};

// detect: the verdict on one input.
struct DetectedFile {
  std::string path;
  std::uint64_t size = 0;
  Outcome outcome = Outcome::Done;
  InputVerdict verdict;
};

// convert: what was done with one file. The message is the words of its line.
struct ConvertedFile {
  std::string path;
  std::uint64_t size = 0;
  std::string message;
  ConvertFacts facts;
};

// A name met and not read: why ("not a regular file", "same file as a.txt, already done"); its
// line in convert's words adds ", skipped" unless `done` says it was done before.
struct SkippedName {
  std::string path;
  std::uint64_t size = 0;
  Outcome outcome = Outcome::Left;
  std::string reason;
  bool doneBefore = false;
};

// convert --names: a file's or folder's name renamed to UTF-8, or left.
struct RenamedName {
  std::string path;
  std::string name;     // the name in its folder, as it was
  std::string newName;  // empty when none was made
  bool folder = false;
  bool dryRun = false;
  Outcome outcome = Outcome::Done;  // Done: renamed
  std::string message;
};

// The program's one error type, carried to the run's one exit point (the report): what went
// wrong with a path (empty: with the run itself), in words. Left for a refusal that has no line
// of its own (standard input, names whose page is not decided).
struct ErrorRecord {
  std::string path;
  std::string message;
  Outcome outcome = Outcome::Failed;
};

// korvane charsets: a code page (or UTF-8) with its other names and its entry (empty: none).
struct CharsetRecord {
  std::string name;
  std::string iconv;
  std::string python;
  std::string entry;
};

}  // namespace korvane::cli
