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
#include "json_output.h"
#include "outcome.h"
#include "replace_file.h"
#include "report.h"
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
int MemberOf(int entry, const korvane_verdict& verdict) {
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE &&
      korvane_codepage_entry(verdict.codepage) == entry) {
    return verdict.codepage;
  }
  return CommonMember(entry);
}

Encoding TargetOf(const Options& options, Encoding from) {
  switch (options.to.kind) {
    case CharsetKind::Codepage:
      return Encoding{options.to.value};
    case CharsetKind::Entry:
      if (!from.IsUtf8() && korvane_codepage_entry(from.codepage) == options.to.value) {
        return from;
      }
      return Encoding{CommonMember(options.to.value)};
    case CharsetKind::Auto:
    case CharsetKind::Utf8:
      break;
  }
  return kUtf8;
}

std::string AskForFrom(const std::string& kind, const korvane_verdict& verdict) {
  return kind + " (" + VerdictDetail(verdict) + "), not converted; name the charset with --from";
}

// wholeInput: the verdict saw all of it (a file), not only the start (a pipe).
Plan PlanFor(const Options& options, const korvane_verdict& verdict, bool wholeInput) {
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
      : options_(options),
        detector_(korvane_detector_create(), &korvane_detector_free),
        in_(kPieceSize),
        report_({options.json, options.nullEnded, options.quiet}) {}

  int Run() {
    if (!detector_) {
      report_.Error("", "out of memory");
      return report_.Finish();
    }
    if (options_.paths.size() == 1 && options_.paths.front() == "-") {
      Filter();
    } else {
      for (const std::string& path : options_.paths) {
        Path(path);
      }
    }
    return report_.Finish();
  }

 private:
  // A file's record: PATH: WORDS, or its JSON object.
  void Line(const std::string& path, const std::string& words, Outcome outcome,
            const ConvertFacts& facts) {
    report_.Emit(report_.Render(
        RecordType::File, outcome, path, size_, [&] { return path + ": " + words; },
        [&] { return ConvertJson(facts, words); }));
  }

  // A name met and not read: PATH: REASON, skipped.
  void Skipped(const std::string& path, std::string_view reason) {
    report_.Emit(report_.Render(
        RecordType::Skipped, Outcome::Left, path, 0,
        [&] { return path + ": " + std::string(reason) + ", skipped"; },
        [&] {
          return nlohmann::ordered_json{{"reason", reason}};
        }));
  }

  void Fail(const std::string& path, const std::string& why, Outcome outcome = Outcome::Failed) {
    report_.Emit(report_.RenderError(path, why, outcome));
  }

  ConvertFacts Facts(ConvertAction action, const korvane_verdict& verdict) const {
    ConvertFacts facts;
    facts.action = action;
    facts.verdict = options_.from.kind == CharsetKind::Auto ? VerdictName(verdict) : "";
    facts.dryRun = options_.dryRun;
    return facts;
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
      size_ = input.size;
      ConvertFile(path, file);
      if (file.native != File{}.native) {
        korvane::platform::CloseFile(file);
      }
    }
  }

  void Visit(const WalkEntry& entry) {
    switch (entry.kind) {
      case WalkKind::Error:
        Fail(entry.path, entry.error);
        break;
      case WalkKind::Other:
        Skipped(entry.path, "not a regular file");
        break;
      case WalkKind::File:
        Path(entry.path);
        break;
    }
  }

  // Closes the file (and clears it) before replacing it: Windows replaces no open file.
  void ConvertFile(const std::string& path, File& file) {
    korvane_verdict verdict{};
    int error = VerdictOfInput(file, false, detector_.get(), in_, verdict);
    if (error != 0) {
      Halt(path, "cannot read", error);
    }
    const Plan plan = PlanFor(options_, verdict, true);
    if (plan.action != Action::Convert) {
      const bool nothing = plan.action == Action::Nothing;
      Line(path, plan.words, nothing ? Outcome::Done : Outcome::Left,
           Facts(nothing ? ConvertAction::Unchanged : ConvertAction::Left, verdict));
      return;
    }
    const std::string backup = options_.backupSuffix.empty() ? "" : path + options_.backupSuffix;
    if (!backup.empty() && korvane::platform::NameExists(backup)) {
      Line(path, "backup " + backup + " already exists, not converted", Outcome::Left,
           Facts(ConvertAction::Left, verdict));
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
      Line(path, StopText(stop, plan.from, plan.to) + ", not converted", Outcome::Left,
           Facts(ConvertAction::Left, verdict));
      return;
    }
    ConvertFacts converted = Facts(ConvertAction::Converted, verdict);
    converted.from = NameOf(plan.from);
    converted.to = NameOf(plan.to);
    converted.backup = backup;
    converted.substitutions = substitutions_;
    if (options_.dryRun) {
      Line(path, done + " (dry run)", Outcome::Done, converted);
      return;
    }
    korvane::platform::CloseFile(file);
    file = File{};
    error = korvane::platform::CommitReplacement(replacement, backup);
    if (error == EEXIST && !backup.empty()) {
      Line(path, "backup " + backup + " already exists, not converted", Outcome::Left,
           Facts(ConvertAction::Left, verdict));
      return;
    }
    if (error != 0) {
      Halt(path, "cannot replace it", error);
    }
    Line(path, done, Outcome::Done, converted);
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
        substitutions_ = transcoder.Substitutions();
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
    korvane_verdict verdict{};
    korvane_detect(window.data(), WholeCharacters(window), &verdict);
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

  // The window up to the last whole UTF-8 character, so a cut at its end does not look invalid.
  static std::size_t WholeCharacters(const std::vector<unsigned char>& window) {
    if (window.size() < kPipeWindow) {
      return window.size();
    }
    std::size_t end = window.size();
    for (std::size_t back = 1; back <= 4 && back <= window.size(); ++back) {
      const unsigned char byte = window[window.size() - back];
      if (byte < 0x80) {
        break;
      }
      if (byte >= 0xC0) {
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        if (length > back) {
          end = window.size() - back;
        }
        break;
      }
    }
    return end;
  }

  const Options& options_;
  DetectorPointer detector_;
  std::vector<unsigned char> in_;
  Report report_;
  std::uint64_t size_ = 0;           // of the file in hand, for the progress line
  std::uint64_t substitutions_ = 0;  // made in the file in hand
};

}  // namespace

int RunConvert(const Options& options) {
  return ConvertRun(options).Run();
}

}  // namespace korvane::cli
