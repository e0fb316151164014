#include "options.h"

#include "console_output.h"
#include "file_services.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>
#include <thread>

#ifndef KORVANE_PROGRAM_VERSION
#define KORVANE_PROGRAM_VERSION "unknown"
#endif

namespace korvane::cli {
namespace {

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
constexpr const char* kSuffixSeparators = "/\\:";
#else
constexpr const char* kSuffixSeparators = "/";
#endif

int UsageError(const std::string& message) {
  WriteMessage("korvane: " + message + "\n" + kUsageLines);
  return kUsageError;
}

// A charset name checked when it is parsed, so a wrong one is a usage error like any other.
CLI::Validator CharsetValidator(bool autoAllowed) {
  return {[autoAllowed](std::string& name) -> std::string {
            if (FindCharsetName(name, autoAllowed)) {
              return "";
            }
            return "unknown charset '" + name + "' (korvane charsets lists the names)";
          },
          ""};
}

// How many threads a command may use.
void AddThreadsOption(CLI::App& command, Options& options) {
  command
      .add_option("-j,--threads", options.threads,
                  "Threads to use (default: the processors available); the output is the same "
                  "for any number")
      ->check(CLI::Range(1U, 1024U))
      ->type_name("N");
}

// The options detect and convert share: the form of the records.
void AddRunOptions(CLI::App& command, Options& options) {
  CLI::Option* json =
      command.add_flag("--json", options.json, "JSON Lines: one object per file, error, summary");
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
  // backup, the walk's folders), and the run keeps a few more of its own: past the budget they
  // allow, files would fail with "too many open files", so there are fewer threads.
  constexpr unsigned kFilesPerThread = 8;
  constexpr unsigned kFilesOfTheRun = 16;
  unsigned threads = options.threads;
  if (threads == 0) {
    threads = std::max(std::thread::hardware_concurrency(), 1U);
  }
  const unsigned budget = korvane::platform::OpenFileBudget();
  const unsigned allowed =
      budget > kFilesOfTheRun + kFilesPerThread ? (budget - kFilesOfTheRun) / kFilesPerThread : 1;
  return std::min(threads, allowed);
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  std::string to;
  std::string from = "auto";

  CLI::App app("korvane: Lithuanian text files in the old 8-bit code pages, to UTF-8 and back",
               "korvane");
  app.set_version_flag("--version", std::string("korvane ") + KORVANE_PROGRAM_VERSION,
                       "Print the version and exit");
  app.require_subcommand(1);
  std::string examples = "Examples:\n";
  for (const Example& example : kExamples) {
    examples += std::string("  ") + example.line + "\n";
  }
  app.footer(examples + "Run 'korvane help COMMAND' for the options of a command.");

  CLI::App* detect = app.add_subcommand("detect", "Tell the charset of each file");
  CLI::App* convert = app.add_subcommand("convert", "Convert files in place, safely");
  CLI::App* charsets = app.add_subcommand("charsets", "List the charset names");
  std::string topic;
  CLI::App* help = app.add_subcommand("help", "Show the help of korvane or of a command");
  help->add_option("COMMAND", topic, "detect, convert or charsets");
  // Only the command named, or the one whose help is asked for, is given its options: each costs
  // the start of a process some microseconds, and a run takes one command's.
  const std::string_view named = NamedCommand(argc, argv, 1);
  const std::string_view helpTopic = named == "help" ? NamedCommand(argc, argv, 2) : "";
  if (named == "detect" || helpTopic == "detect") {
    AddDetectOptions(*detect, options);
  }
  if (named == "convert" || helpTopic == "convert") {
    AddConvertOptions(*convert, options, to, from);
  }
  if (named == "charsets" || helpTopic == "charsets") {
    charsets->add_flag("--json", options.json, "One JSON object per charset");
  }
  detect->footer(ExampleOf("detect"));
  convert->footer(ExampleOf("convert"));
  charsets->footer(ExampleOf("charsets"));

  // A first word that is no option and no command is named as what it is.
  if (argc > 1 && argv[1][0] != '-' &&
      app.get_subcommands([&](CLI::App* sub) { return sub->get_name() == argv[1]; }).empty()) {
    parsed.exitStatus = UsageError("unknown command '" + std::string(argv[1]) + "'");
    return parsed;
  }
  // The parser reads "--backup=" as "--backup" and takes the next argument, a path, for its
  // value; an empty value is refused here, as "-b ''" is below.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--") && arg.find('=') == arg.size() - 1) {
      parsed.exitStatus = UsageError(arg == "--backup=" ? "the backup suffix is empty"
                                                        : std::string(arg) + " gives no value");
      return parsed;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    parsed.exitStatus = 0;
    return parsed;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    parsed.exitStatus = 0;
    return parsed;
  } catch (const CLI::ParseError& e) {
    // A subcommand's own --help arrives here as well.
    if (e.get_exit_code() == 0) {
      for (CLI::App* sub : {detect, convert, charsets, help}) {
        if (sub->parsed()) {
          std::cout << sub->help("korvane");
        }
      }
      parsed.exitStatus = 0;
      return parsed;
    }
    parsed.exitStatus = UsageError(e.what());
    return parsed;
  }

  if (help->parsed()) {
    if (topic.empty()) {
      std::cout << app.help();
    } else if (topic == "detect" || topic == "convert" || topic == "charsets") {
      std::cout << app.get_subcommand(topic)->help("korvane");
    } else {
      parsed.exitStatus = UsageError("no command named '" + topic + "'");
      return parsed;
    }
    parsed.exitStatus = 0;
    return parsed;
  }
  if (charsets->parsed()) {
    options.command = Command::Charsets;
    return parsed;
  }
  options.command = detect->parsed() ? Command::Detect : Command::Convert;
  if (options.command == Command::Convert) {
    options.toName = to;
    options.fromName = from;
    options.fromVerdict = FindCharsetName(from, true)->kind == CharsetKind::Auto;
    options.names = options.names || !options.namesFrom.empty();
#ifdef _WIN32
    if (options.names) {
      parsed.exitStatus =
          UsageError("--names is not needed on Windows: file names there are Unicode already");
      return parsed;
    }
#endif
    if (options.names && options.paths.size() == 1 && options.paths.front() == "-") {
      parsed.exitStatus = UsageError("--names is for files: - has no name");
      return parsed;
    }
    if (options.backupSuffix.empty() && convert->count("--backup") > 0) {
      parsed.exitStatus = UsageError("the backup suffix is empty");
      return parsed;
    }
    if (options.backupSuffix.find_first_of(kSuffixSeparators) != std::string::npos) {
      parsed.exitStatus = UsageError("the backup suffix '" + options.backupSuffix +
                                     "' holds a path separator; a backup stays beside its file");
      return parsed;
    }
  }
  if (options.command == Command::Convert && options.paths.size() == 1 &&
      options.paths.front() == "-" && (options.json || options.nullEnded)) {
    parsed.exitStatus = UsageError("--json and -0 are for files: from - the output is the text");
    return parsed;
  }
  if (options.paths.size() > 1) {
    for (const std::string& path : options.paths) {
      if (path == "-") {
        parsed.exitStatus = UsageError("- (standard input) must be the only PATH");
        return parsed;
      }
    }
  }
  return parsed;
}

}  // namespace korvane::cli
