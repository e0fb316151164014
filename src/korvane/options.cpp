#include "options.h"

#include "file_services.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#ifndef KORVANE_PROGRAM_VERSION
#define KORVANE_PROGRAM_VERSION "unknown"
#endif

namespace korvane::cli {
namespace {

constexpr std::string_view kVersionLine = "korvane " KORVANE_PROGRAM_VERSION;

constexpr const char* kUsageLines =
    "Usage: korvane detect [-r] [--quick] [-j N] [--json | -0] [-q] [--stats] PATH...\n"
    "       korvane convert -t CHARSET [-f CHARSET] [-r] [-n] [-b SUFFIX] [--split-links]"
    " [--substitute] [--repair] [--drop-eof] [--line-ends lf|crlf|keep] [--sync each|batch|none]"
    " [--names] [--names-from CHARSET] [-j N] [--json | -0] [-q] [--stats] PATH...\n"
    "       korvane charsets [--json]\n"
    "       korvane --help | -h | help [COMMAND]      korvane --version\n";

// One example a command, shown in its help and in korvane's.
struct Example {
  std::string_view command;
  const char* line;
};
// The count is part of the type, so another example needs it raised. The korvane help lists all of
// them, while ExampleOf picks one by its command.
constexpr std::array<Example, 3> kExamples = {{
    {"detect", "korvane detect -r -j 8 old/ > verdicts.txt   (status 1: some files undecided)"},
    {"convert", "korvane convert -r -t utf-8 -b .orig old/   (converts a tree, keeps originals)"},
    {"charsets", "korvane charsets --json                      (every name korvane takes)"},
}};

std::string ExampleOf(std::string_view command) {
  for (const Example& example : kExamples) {
    if (example.command == command) {
      return std::string("Example:\n  ") + example.line;
    }
  }
  return "";
}

#ifdef _WIN32
// On Windows both slashes separate folders, and a colon sets off a drive or a stream name.
constexpr const char* kSuffixSeparators = "/\\:";
#else
constexpr const char* kSuffixSeparators = "/";
#endif

Ending UsageError(const std::string& message) {
  return {.status = kUsageError, .out = "", .err = "korvane: " + message + "\n" + kUsageLines};
}

Ending Shown(std::string text) {
  return {.status = 0, .out = std::move(text), .err = ""};
}

// A charset name checked when it is parsed, so a wrong one is a usage error like any other.
CLI::Validator CharsetValidator(bool autoAllowed) {
  return {[autoAllowed](std::string& name) -> std::string {
            // CLI11 takes an empty string from a validator as acceptance and other text as the
            // error message.
            if (FindCharsetName(name, autoAllowed)) {
              return "";
            }
            return "unknown charset '" + name + "' (korvane charsets lists the names)";
          },
          ""};
}

// How many threads a command may use.
void AddThreadsOption(CLI::App& command, Options& options) {
  // The range refuses -j 0, so a 0 in options.threads means that the option was not given.
  command
      .add_option("-j,--threads", options.threads,
                  "Threads to use (default: the processors available); the output is the same "
                  "for any number")
      ->check(CLI::Range(1U, 1024U))
      ->type_name("N");
}

// The options detect and convert share: the form of the records.
void AddRunOptions(CLI::App& command, Options& options) {
  CLI::Option* json = command.add_flag_callback(
      "--json", [&options] { options.format = Format::Json; },
      "JSON Lines: one object per file, error, summary");
  command.add_flag("-0,--null", options.nullEnded, "End each line with NUL, for xargs -0")
      ->excludes(json);
  command.add_flag("-q,--quiet", options.quiet, "Print only errors");
  command.add_flag("--stats", options.stats,
                   "End with a line on standard error counting the files of each kind and the "
                   "errors (shown anyway when standard error is a terminal)");
}

// The Nth word of the command line that is not an option: the program's own options are flags,
// so the first names the command (and after help, the second the command asked about).
std::string_view NamedCommand(int argc, const char* const* argv, int nth) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-' && --nth == 0) {
      return argv[i];
    }
  }
  return "";
}

void AddDetectOptions(CLI::App& command, Options& options) {
  command.add_flag("-r,--recursive", options.recursive, "Walk directories");
  command.add_flag("--quick", options.quick, "Look at the first KiB only");
  AddThreadsOption(command, options);
  AddRunOptions(command, options);
  command.add_option("PATH", options.paths, "Files, directories with -r, or - for standard input")
      ->required()
      ->type_name("PATH");
}

// What convert's output is, beside its charset: the DOS leftovers, and when it is flushed.
void AddOutputOptions(CLI::App& command, Options& options) {
  command.add_flag("--drop-eof", options.tidy.dropEof,
                   "Drop a DOS end-of-file mark (0x1A) that ends the file");
  command
      .add_option_function<std::string>(
          "--line-ends",
          [&options](const std::string& value) {
            options.tidy.lineEnds = value == "lf"     ? LineEnds::Lf
                                    : value == "crlf" ? LineEnds::CrLf
                                                      : LineEnds::Keep;
          },
          "Line ends of the output: lf, crlf, or keep (default)")
      ->check(CLI::IsMember({"lf", "crlf", "keep"}))
      ->type_name("MODE");
  command
      .add_option_function<std::string>(
          "--sync",
          [&options](const std::string& value) {
            options.sync = value == "each"   ? SyncMode::Each
                           : value == "none" ? SyncMode::None
                                             : SyncMode::Batch;
          },
          "Flush each file and its folder (each), each file and each folder once (batch, the "
          "default), or nothing, as sed -i does (none)")
      ->check(CLI::IsMember({"each", "batch", "none"}))
      ->type_name("WHEN");
}

void AddConvertOptions(CLI::App& command, Options& options, std::string& to, std::string& from) {
  command.add_option("-t,--to", to, "Target charset")
      ->required()
      ->check(CharsetValidator(false))
      ->type_name("CHARSET");
  command.add_option("-f,--from", from, "Source charset, or auto for the verdict (default)")
      ->check(CharsetValidator(true))
      ->type_name("CHARSET");
  command.add_flag("-r,--recursive", options.recursive, "Walk directories");
  command.add_flag("-n,--dry-run", options.dryRun, "Say what would be done, write nothing");
  command
      .add_option("-b,--backup", options.backupSuffix,
                  "Keep the original as PATH+SUFFIX (never replacing a file there)")
      ->type_name("SUFFIX");
  command.add_flag("--split-links", options.splitLinks,
                   "Convert a file with several names (hard links) under the name given; the "
                   "others keep the old content");
  command.add_flag("--substitute", options.substitute,
                   "Write ? for a character the target lacks instead of refusing the file");
  command.add_flag("--repair", options.repair,
                   "Undo a mojibake file's wrong readings where the reverse is exact");
  AddOutputOptions(command, options);
  command.add_flag("--names", options.names,
                   "Also rename files and folders whose names are not UTF-8 to UTF-8, the code "
                   "page decided on all the names together");
  command
      .add_option("--names-from", options.namesFrom,
                  "The code page of the names that are not UTF-8 (implies --names)")
      ->check(CharsetValidator(false))
      ->type_name("CHARSET");
  AddThreadsOption(command, options);
  AddRunOptions(command, options);
  command.add_option("PATH", options.paths, "Files, directories with -r, or - for a filter")
      ->required()
      ->type_name("PATH");
}

}  // namespace

unsigned ThreadsOf(const Options& options) {
  // A thread holds up to this many files open at once (the file, its folder, the temporary, a
  // backup, the walk's folders), and the run keeps a few more of its own and leaves some to the
  // C library and a sanitizer's runtime: past the budget they allow, files would fail with "too
  // many open files", so there are fewer threads.
  constexpr unsigned kFilesPerThread = 8;
  constexpr unsigned kFilesOfTheRun = 24;
  unsigned threads = options.threads;
  if (threads == 0) {
    threads = std::max(std::thread::hardware_concurrency(), 1U);
  }
  const unsigned budget = korvane::platform::OpenFileBudget();
  const unsigned allowed =
      budget > kFilesOfTheRun + kFilesPerThread ? (budget - kFilesOfTheRun) / kFilesPerThread : 1;
  return std::min(threads, allowed);
}

namespace {

// The parser of the command line: the program, its commands, and the options of the one named.
struct Parser {
  CLI::App app{"korvane: Lithuanian text files in the old 8-bit code pages, to UTF-8 and back",
               "korvane"};
  CLI::App* detect = nullptr;
  CLI::App* convert = nullptr;
  CLI::App* charsets = nullptr;
  CLI::App* help = nullptr;
  std::string topic;  // of help
  std::string to;
  std::string from = "auto";
};

void BuildParser(Parser& parser, Options& options, int argc, const char* const* argv) {
  CLI::App& app = parser.app;
  app.set_version_flag("--version", std::string(kVersionLine), "Print the version and exit");
  app.require_subcommand(1);
  std::string examples = "Examples:\n";
  for (const Example& example : kExamples) {
    examples += std::string("  ") + example.line + "\n";
  }
  app.footer(examples + "Run 'korvane help COMMAND' for the options of a command.");
  parser.detect = app.add_subcommand("detect", "Tell the charset of each file");
  parser.convert = app.add_subcommand("convert", "Convert files in place, safely");
  parser.charsets = app.add_subcommand("charsets", "List the charset names");
  parser.help = app.add_subcommand("help", "Show the help of korvane or of a command");
  parser.help->add_option("COMMAND", parser.topic, "detect, convert or charsets");
  // Only the command named, or the one whose help is asked for, is given its options: each costs
  // the start of a process some microseconds, and a run takes one command's.
  const std::string_view named = NamedCommand(argc, argv, 1);
  const std::string_view helpTopic = named == "help" ? NamedCommand(argc, argv, 2) : "";
  if (named == "detect" || helpTopic == "detect") {
    AddDetectOptions(*parser.detect, options);
  }
  if (named == "convert" || helpTopic == "convert") {
    AddConvertOptions(*parser.convert, options, parser.to, parser.from);
  }
  if (named == "charsets" || helpTopic == "charsets") {
    parser.charsets->add_flag_callback(
        "--json", [&options] { options.format = Format::Json; }, "One JSON object per charset");
  }
  parser.detect->footer(ExampleOf("detect"));
  parser.convert->footer(ExampleOf("convert"));
  parser.charsets->footer(ExampleOf("charsets"));
}

// What the parser would take wrongly: a first word that is no option and no command is named as
// what it is; and the parser reads "--backup=" as "--backup" and takes the next argument, a path,
// for its value, so an empty value is refused here, as "-b ''" is after parsing.
std::optional<Ending> RefusedBeforeParsing(const Parser& parser, int argc,
                                           const char* const* argv) {
  if (argc > 1 && argv[1][0] != '-' &&
      parser.app.get_subcommands([&](const CLI::App* sub) { return sub->get_name() == argv[1]; })
          .empty()) {
    return UsageError("unknown command '" + std::string(argv[1]) + "'");
  }
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--") && arg.find('=') == arg.size() - 1) {
      return UsageError(arg == "--backup=" ? "the backup suffix is empty"
                                           : std::string(arg) + " gives no value");
    }
  }
  return std::nullopt;
}

std::optional<Ending> Parse(Parser& parser, int argc, const char* const* argv) {
  try {
    parser.app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return Shown(parser.app.help());
  } catch (const CLI::CallForVersion& e) {
    return Shown(std::string(e.what()) + '\n');
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() != 0) {
      return UsageError(e.what());
    }
    // A command's own --help arrives here as well.
    std::string text;
    for (const CLI::App* sub : {parser.detect, parser.convert, parser.charsets, parser.help}) {
      if (sub->parsed()) {
        text += sub->help("korvane");
      }
    }
    return Shown(std::move(text));
  }
  return std::nullopt;
}

// korvane help [COMMAND].
Ending Help(const Parser& parser) {
  if (parser.topic.empty()) {
    return Shown(parser.app.help());
  }
  if (parser.topic == "detect" || parser.topic == "convert" || parser.topic == "charsets") {
    return Shown(parser.app.get_subcommand(parser.topic)->help("korvane"));
  }
  return UsageError("no command named '" + parser.topic + "'");
}

// convert's options taken together: the names checked, what --names and -b allow.
std::optional<Ending> CheckConvert(const Parser& parser, Options& options) {
  options.toName = parser.to;
  options.fromName = parser.from;
  options.fromVerdict = FindCharsetName(parser.from, true)->kind == CharsetKind::Auto;
  options.names = options.names || !options.namesFrom.empty();
#ifdef _WIN32
  if (options.names) {
    return UsageError("--names is not needed on Windows: file names there are Unicode already");
  }
#endif
  if (options.names && options.paths.size() == 1 && options.paths.front() == "-") {
    return UsageError("--names is for files: - has no name");
  }
  if (options.backupSuffix.empty() && parser.convert->count("--backup") > 0) {
    return UsageError("the backup suffix is empty");
  }
  if (options.backupSuffix.find_first_of(kSuffixSeparators) != std::string::npos) {
    return UsageError("the backup suffix '" + options.backupSuffix +
                      "' holds a path separator; a backup stays beside its file");
  }
  return std::nullopt;
}

// Standard input is a path of its own.
std::optional<Ending> CheckPaths(const Options& options) {
  const bool filter = options.paths.size() == 1 && options.paths.front() == "-";
  if (options.command == Command::Convert && filter &&
      (options.format != Format::Text || options.nullEnded)) {
    return UsageError("--json and -0 are for files: from - the output is the text");
  }
  if (options.paths.size() > 1 &&
      std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end()) {
    return UsageError("- (standard input) must be the only PATH");
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  // The version alone is answered before the parser is built, which would be most of the
  // process's work (a script asks it of every korvane it finds).
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    parsed.ending = Shown(std::string(kVersionLine) + '\n');
    return parsed;
  }
  Options& options = parsed.options;
  Parser parser;
  BuildParser(parser, options, argc, argv);
  parsed.ending = RefusedBeforeParsing(parser, argc, argv);
  if (!parsed.ending) {
    parsed.ending = Parse(parser, argc, argv);
  }
  if (parsed.ending) {
    return parsed;
  }
  if (parser.help->parsed()) {
    parsed.ending = Help(parser);
    return parsed;
  }
  if (parser.charsets->parsed()) {
    options.command = Command::Charsets;
    return parsed;
  }
  options.command = parser.detect->parsed() ? Command::Detect : Command::Convert;
  if (options.command == Command::Convert) {
    parsed.ending = CheckConvert(parser, options);
  }
  if (!parsed.ending) {
    parsed.ending = CheckPaths(options);
  }
  return parsed;
}

}  // namespace korvane::cli
