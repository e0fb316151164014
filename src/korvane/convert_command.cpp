// korvane convert: each file to the target charset, replaced safely, or standard input to
// standard output. One line per file on standard output says what was done.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "charset_names.h"
#include "commands.h"
#include "console_output.h"
#include "file_verdict.h"
#include "outcome.h"
#include "progress.h"
#include "replace_file.h"
#include "transcoder.h"
#include "tree_walk.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

using korvane::platform::ErrorText;
using korvane::platform::File;

// A pipe's charset is decided on its first MiB.
constexpr std::size_t kPipeWindow = std::size_t{1} << 20;

using DetectorPointer = std::unique_ptr<korvane_detector, decltype(&korvane_detector_free)>;

enum class Action { Convert, Nothing, Refuse };

struct Plan {
  Action action = Action::Refuse;
  Encoding from;
  Encoding to;
  std::string words;  // what the per-file line says when nothing is converted
};

std::string NameOf(Encoding encoding) {
  return std::string(CodepageName(encoding.codepage));
}

bool Same(Encoding a, Encoding b) {
  return a.codepage == b.codepage;
}

// The code page an entry stands for: the verdict's member when it belongs to the entry.
int MemberOf(int entry, const InputVerdict& verdict) {
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE && EntryOf(verdict.codepage) == entry) {
    return verdict.codepage;
  }
  return CommonMember(entry);
}

Encoding TargetOf(const Options& options, Encoding from) {
  switch (options.to.kind) {
    case CharsetKind::Codepage:
      return Encoding{options.to.value};
    case CharsetKind::Entry:
      if (!from.IsUtf8() && EntryOf(from.codepage) == options.to.value) {
        return from;
      }
      return Encoding{CommonMember(options.to.value)};
    case CharsetKind::Auto:
    case CharsetKind::Utf8:
      break;
  }
  return kUtf8;
}

std::string AskForFrom(const std::string& kind, const InputVerdict& verdict) {
  return kind + " (" + VerdictDetail(verdict) + "), not converted; name the charset with --from";
}

// wholeInput: the verdict saw all of it (a file), not only the start (a pipe).
Plan PlanFor(const Options& options, const InputVerdict& verdict, bool wholeInput) {
  Plan plan;
  const bool namedSource = options.from.kind != CharsetKind::Auto;
  switch (namedSource && !wholeInput ? KORVANE_VERDICT_CODEPAGE : verdict.kind) {
    case KORVANE_VERDICT_BINARY:
      plan.words = "binary, skipped";
      return plan;
    case KORVANE_VERDICT_ASCII:
      plan.action = Action::Nothing;
      plan.words = "ascii, nothing to change";
      return plan;
    default:
      break;
  }
  switch (options.from.kind) {
    case CharsetKind::Auto:
      if (verdict.kind == KORVANE_VERDICT_UNCLEAR) {
        plan.words = AskForFrom("unclear", verdict);
        return plan;
      }
      if (verdict.kind == KORVANE_VERDICT_NO_LETTERS) {
        plan.words = AskForFrom("no-letters", verdict);
        return plan;
      }
      plan.from = verdict.kind == KORVANE_VERDICT_UTF8 ? kUtf8 : Encoding{verdict.codepage};
      break;
    case CharsetKind::Utf8:
      plan.from = kUtf8;
      break;
    case CharsetKind::Codepage:
      plan.from = Encoding{options.from.value};
      break;
    case CharsetKind::Entry:
      plan.from = Encoding{MemberOf(options.from.value, verdict)};
      break;
  }
  plan.to = TargetOf(options, plan.from);
  if (verdict.kind == KORVANE_VERDICT_UTF8 && !plan.from.IsUtf8()) {
    // Reading UTF-8 as a code page would encode it twice.
    plan.action = plan.to.IsUtf8() ? Action::Nothing : Action::Refuse;
    plan.words = plan.to.IsUtf8() ? "already utf-8"
                                  : "already utf-8, not converted from " + NameOf(plan.from);
    return plan;
  }
  if (Same(plan.from, plan.to)) {
    plan.action = Action::Nothing;
    plan.words = "already " + NameOf(plan.to);
    return plan;
  }
  plan.action = Action::Convert;
  return plan;
}

class ConvertRun {
 public:
  explicit ConvertRun(const Options& options)
      : options_(options), detector_(CreateDetector(), &korvane_detector_free), in_(kPieceSize) {}

  int Run() {
    if (!detector_) {
      WriteMessage("korvane: out of memory\n");
      return 1;
    }
    if (options_.paths.size() == 1 && options_.paths.front() == "-") {
      Filter();
    } else {
      for (const std::string& path : options_.paths) {
        Path(path);
      }
    }
    progress_.Erase();
    return FinishOutput() ? tally_.Status() : kStatusError;
  }

 private:
  void Line(const std::string& path, const std::string& words) {
    progress_.BeforeLine();
    const std::string line = path + ": " + words + "\n";
    WriteOutput(line);
  }

  void Fail(const std::string& path, const std::string& why, Outcome outcome = Outcome::Failed) {
    progress_.Erase();
    FlushOutput();
    WriteMessage("korvane: " + path + ": " + why + "\n");
    tally_.Note(outcome);
  }

  // An I/O error while converting: the file is left whole and the run ends here.
  [[noreturn]] void Halt(const std::string& path, const std::string& what, int error) {
    Fail(path, what + ": " + ErrorText(error));
    std::exit(kStatusError);
  }

  void Path(const std::string& path) {
    const korvane::platform::OpenedInput input = korvane::platform::OpenInput(path);
    if (input.error != 0) {
      Fail(path, ErrorText(input.error));
    } else if (input.isDirectory) {
      if (options_.recursive) {
        WalkTree(path, [this](const WalkEntry& entry) { Visit(entry); });
      } else {
        Fail(path, "is a directory (-r walks it)");
      }
    } else if (!input.isRegular) {
      korvane::platform::CloseFile(input.file);
      Fail(path, "not a regular file, not converted");
    } else {
      File file = input.file;
      ConvertFile(path, file);
      if (file.native != File{}.native) {
        korvane::platform::CloseFile(file);
      }
      progress_.FileDone(input.size);
    }
  }

  void Visit(const WalkEntry& entry) {
    switch (entry.kind) {
      case WalkKind::Error:
        Fail(entry.path, entry.error);
        break;
      case WalkKind::Other:
        Line(entry.path, "not a regular file, skipped");
        tally_.Note(Outcome::Left);
        break;
      case WalkKind::File:
        Path(entry.path);
        break;
    }
  }

  // Closes the file (and clears it) before replacing it: Windows replaces no open file.
  void ConvertFile(const std::string& path, File& file) {
    InputVerdict verdict;
    int error = VerdictOfInput(file, false, detector_.get(), in_, verdict);
    if (error != 0) {
      Halt(path, "cannot read", error);
    }
    const Plan plan = PlanFor(options_, verdict, true);
    if (plan.action != Action::Convert) {
      Line(path, plan.words);
      tally_.Note(plan.action == Action::Refuse ? Outcome::Left : Outcome::Done);
      return;
    }
    const std::string backup = options_.backupSuffix.empty() ? "" : path + options_.backupSuffix;
    if (!backup.empty() && korvane::platform::NameExists(backup)) {
      Line(path, "backup " + backup + " already exists, not converted");
      tally_.Note(Outcome::Left);
      return;
    }
    error = korvane::platform::SeekTo(file, 0);
    if (error != 0) {
      Halt(path, "cannot read", error);
    }
    korvane::platform::Replacement replacement;
    if (!options_.dryRun) {
      error = korvane::platform::BeginReplacement(path, replacement);
      if (error != 0) {
        Halt(path, "cannot create a temporary file beside it", error);
      }
    }
    const Stop stop = Transcode(path, file, plan, replacement);
    const std::string done = NameOf(plan.from) + " -> " + NameOf(plan.to);
    if (stop.kind != StopKind::None) {
      if (!options_.dryRun) {
        korvane::platform::AbandonReplacement(replacement);
      }
      Line(path, StopText(stop, plan.from, plan.to) + ", not converted");
      tally_.Note(Outcome::Left);
      return;
    }
    if (options_.dryRun) {
      Line(path, done + " (dry run)");
      return;
    }
    korvane::platform::CloseFile(file);
    file = File{};
    error = korvane::platform::CommitReplacement(replacement, backup);
    if (error == EEXIST && !backup.empty()) {
      Line(path, "backup " + backup + " already exists, not converted");
      tally_.Note(Outcome::Left);
      return;
    }
    if (error != 0) {
      Halt(path, "cannot replace it", error);
    }
    Line(path, done);
  }

  // The conversion pass: from the file's start through the transcoder into the temporary (or
  // nowhere, in a dry run).
  Stop Transcode(const std::string& path, File file, const Plan& plan,
                 korvane::platform::Replacement& replacement) {
    Transcoder transcoder(plan.from, plan.to, options_.substitute);
    for (;;) {
      const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(file, in_);
      if (piece.error != 0) {
        if (!options_.dryRun) {
          korvane::platform::AbandonReplacement(replacement);
        }
        Halt(path, "cannot read", piece.error);
      }
      if (piece.count == 0) {
        return transcoder.Finish();
      }
      std::span<const unsigned char> out;
      const Stop stop = transcoder.Feed(std::span(in_.data(), piece.count), out);
      if (stop.kind != StopKind::None) {
        return stop;
      }
      if (!options_.dryRun) {
        const int error = korvane::platform::WriteReplacement(replacement, out);
        if (error != 0) {
          korvane::platform::AbandonReplacement(replacement);
          Halt(path, "cannot write the converted file", error);
        }
      }
    }
  }

  // Standard input to standard output: the charset decided on the first MiB, then streamed.
  void Filter() {
    const std::string name = "standard input";
    std::vector<unsigned char> window(kPipeWindow);
    const korvane::platform::ReadResult first =
        ReadFull(korvane::platform::StandardInput(), window);
    if (first.error != 0) {
      Halt(name, "cannot read", first.error);
    }
    window.resize(first.count);
    const InputVerdict verdict = VerdictOfStart(window, window.size() == kPipeWindow);
    Plan plan = PlanFor(options_, verdict, false);
    if (plan.action == Action::Refuse) {
      Fail(name, plan.words, Outcome::Left);
      return;
    }
    if (plan.action == Action::Nothing) {
      // Passed through as it is, but checked: a later byte must fit what the start was.
      plan.from = verdict.kind == KORVANE_VERDICT_ASCII ? kAsciiOnly : plan.to;
      plan.to = plan.from.IsAscii() ? kAsciiOnly : plan.to;
    }
    Transcoder transcoder(plan.from, plan.to, options_.substitute);
    bool last = window.size() < kPipeWindow;
    std::span<const unsigned char> piece(window);
    for (;;) {
      std::span<const unsigned char> out;
      Stop stop = transcoder.Feed(piece, out);
      if (stop.kind == StopKind::None && last) {
        stop = transcoder.Finish();
      }
      if (!options_.dryRun) {
        const int error = korvane::platform::WriteAll(korvane::platform::StandardOutput(), out);
        if (error != 0) {
          Halt("standard output", "cannot write", error);
        }
      }
      if (stop.kind != StopKind::None) {
        Fail(name, StopText(stop, plan.from, plan.to) + ", the output ends before it");
        return;
      }
      if (last) {
        return;
      }
      const korvane::platform::ReadResult read =
          korvane::platform::ReadBlock(korvane::platform::StandardInput(), in_);
      if (read.error != 0) {
        Halt(name, "cannot read", read.error);
      }
      last = read.count == 0;
      piece = std::span<const unsigned char>(in_.data(), read.count);
    }
  }

  const Options& options_;
  DetectorPointer detector_;
  std::vector<unsigned char> in_;
  Progress progress_;
  StatusTally tally_;
};

}  // namespace

int RunConvert(const Options& options) {
  return ConvertRun(options).Run();
}

}  // namespace korvane::cli
