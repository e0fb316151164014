// The command line of korvane: subcommands, options and help, parsed by CLI11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "charset_names.h"
#include "dos_leftovers.h"

namespace korvane::cli {

enum class Command { Detect, Convert, Charsets };

// The form of the records on standard output (printer.h): plain lines, or --json.
enum class Format { Text, Json };

// When a replace is flushed to disk (--sync): see korvane(1).
enum class SyncMode { Each, Batch, None };

struct Options {
  Command command = Command::Detect;
  std::vector<std::string> paths;
  bool recursive = false;
  bool quick = false;
  Format format = Format::Text;
  bool nullEnded = false;  // -0: plain-text records end with NUL
  bool quiet = false;
  bool stats = false;    // the summary line on standard error even when it is not a terminal
  unsigned threads = 0;  // 0: the processors available
  bool dryRun = false;
  bool substitute = false;
  bool repair = false;
  bool splitLinks = false;  // a file with several names is converted under the name met
  TidyChoice tidy;          // DOS leftovers dropped or set in the output
  SyncMode sync = SyncMode::Batch;
  // The charset names as typed, checked, for the library's plan to take.
  std::string toName;
  std::string fromName;
  bool fromVerdict = true;  // unless --from names a charset
  std::string backupSuffix;
  // --names: the names of files and folders that are not UTF-8 converted to it too; the page
  // they are in decided on them all together, or named by --names-from (empty: decided).
  bool names = false;
  std::string namesFrom;
};

inline constexpr int kUsageError = 2;

// The threads a run uses: -j N, or the processors available, no more than the open-file limit
// allows (raised to its hard limit here).
unsigned ThreadsOf(const Options& options);

// A run that ends with its command line: the help or the version (status 0, its text for
// standard output), or a usage error (status 2, its message and the usage for standard error).
struct Ending {
  int status = 0;
  std::string out;
  std::string err;
};

struct ParsedCommandLine {
  Options options;
  std::optional<Ending> ending;  // printed by the one exit point (program.cpp)
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace korvane::cli
