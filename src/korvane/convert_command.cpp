// korvane convert: each file to the target charset, replaced safely, or standard input to
// standard output. One line per file on standard output says what was done.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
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
#include "shown_name.h"
#include "transcoder.h"
#include "tree_walk.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

using korvane::platform::ErrorText;
using korvane::platform::File;

// A pipe's charset is decided on its first MiB.
constexpr std::size_t kPipeWindow = std::size_t{1} << 20;

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\:";
#else
constexpr std::string_view kSeparators = "/";
#endif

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

std::string AskForFrom(const InputVerdict& verdict) {
  return VerdictName(verdict) + " (" + VerdictDetail(verdict) + "), " + VerdictAdvice(verdict);
}

// wholeInput: the verdict saw all of it (a file), not only the start (a pipe).
Plan PlanFor(const Options& options, const InputVerdict& verdict, bool wholeInput) {
  Plan plan;
  const bool namedSource = options.from.kind != CharsetKind::Auto;
  // Binary input is never converted, named charset or not, file or filter: the same rule on a
  // NUL byte for both (the filter's verdict is on its first MiB).
  const int kind = verdict.kind == KORVANE_VERDICT_BINARY ? KORVANE_VERDICT_BINARY
                   : namedSource && !wholeInput           ? KORVANE_VERDICT_CODEPAGE
                                                          : verdict.kind;
  switch (kind) {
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
      // Only a page or UTF-8 is a source; every other verdict asks.
      if (verdict.kind != KORVANE_VERDICT_CODEPAGE && verdict.kind != KORVANE_VERDICT_UTF8) {
        plan.words = AskForFrom(verdict);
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

// The name's last part: what a folder entry is called.
std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// UTF-8's byte order mark means nothing in a code page: it is dropped when encoding into one
// (a file starting with it is still UTF-8 text).
std::span<const unsigned char> WithoutMark(std::span<const unsigned char> in, const Plan& plan) {
  constexpr std::array<unsigned char, 3> kMark = {0xEF, 0xBB, 0xBF};
  if (plan.from.IsUtf8() && !plan.to.IsUtf8() && in.size() >= kMark.size() &&
      std::equal(kMark.begin(), kMark.end(), in.begin())) {
    return in.subspan(kMark.size());
  }
  return in;
}

// The words of a conversion done: the pair, and how many characters --substitute replaced.
std::string DoneWords(const Plan& plan, std::uint64_t substitutions) {
  std::string words = NameOf(plan.from) + " -> " + NameOf(plan.to);
  if (substitutions > 0) {
    words += ", " + std::to_string(substitutions) +
             (substitutions == 1 ? " character substituted" : " characters substituted");
  }
  return words;
}

class ConvertRun {
 public:
  explicit ConvertRun(const Options& options)
      : options_(options),
        detector_(CreateDetector(), &korvane_detector_free),
        in_(kPieceSize),
        report_({options.json, options.nullEnded, options.quiet, true}) {}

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
  // A file's record, PATH: WORDS or its JSON object; the report sends each out as it is made,
  // so a run broken off has told of every file it did.
  void Line(const std::string& path, const std::string& words, const ConvertFacts& facts) {
    const Outcome outcome = facts.action == ConvertAction::Left ? Outcome::Left : Outcome::Done;
    report_.Emit(report_.Render(
        RecordType::File, outcome, path, size_, [&] { return Shown(path) + ": " + words; },
        [&] { return ConvertJson(facts, words); }));
  }

  // The words of a skipped name without their ", skipped", as detect gives them.
  static std::string Reason(std::string_view words) {
    constexpr std::string_view kSkipped = ", skipped";
    if (words.ends_with(kSkipped)) {
      words.remove_suffix(kSkipped.size());
    }
    return std::string(words);
  }

  // A name left with a line on standard output, not read for converting.
  void Tell(const std::string& path, const std::string& words, Outcome outcome) {
    report_.Emit(report_.Render(
        RecordType::Skipped, outcome, path, size_, [&] { return Shown(path) + ": " + words; },
        [&] {
          return nlohmann::ordered_json{{"reason", Reason(words)}};
        }));
  }

  void Fail(const std::string& path, const std::string& why, Outcome outcome = Outcome::Failed) {
    report_.Emit(report_.RenderError(path, why, outcome));
  }

  // What the record of a file read tells beside its words.
  ConvertFacts Facts(ConvertAction action, const InputVerdict& verdict) const {
    ConvertFacts facts;
    facts.action = action;
    facts.verdict = options_.from.kind == CharsetKind::Auto ? VerdictName(verdict) : "";
    facts.dryRun = options_.dryRun;
    return facts;
  }

  // A name in a plain line: escaped, except in -0's records, which a reader splits at NUL.
  std::string Shown(const std::string& name) const {
    return report_.Style().nullEnded ? name : ShownName(name);
  }

  // Is the name the backup of a file beside it (NAME+SUFFIX with NAME there)?
  bool IsBackup(const std::string& path) const {
    const std::string& suffix = options_.backupSuffix;
    if (suffix.empty() || path.size() <= suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return false;
    }
    const std::string original = path.substr(0, path.size() - suffix.size());
    return !BaseName(original).empty() && korvane::platform::NameExists(original);
  }

  void Path(const std::string& path) {
    korvane::platform::OpenedInput input = korvane::platform::OpenInput(path);
    if (input.kind == korvane::platform::InputKind::Directory) {
      if (!options_.recursive) {
        Fail(path, "is a directory (-r walks it)");
        return;
      }
      const std::string within = korvane::platform::ResolvedFolder(path);
      WalkTree(path, [this, &within](const WalkEntry& entry) { Visit(entry, within); });
      return;
    }
    Opened(path, input);
  }

  void Visit(const WalkEntry& entry, const std::string& within) {
    switch (entry.kind) {
      case WalkKind::Error:
        Fail(entry.path, entry.error);
        return;
      case WalkKind::Other:
        Tell(entry.path, "not a regular file, skipped", Outcome::Left);
        return;
      case WalkKind::File:
        break;
    }
    korvane::platform::OpenedInput input = korvane::platform::OpenInput(entry.path, within);
    Opened(entry.path, input);
  }

  void Opened(const std::string& path, korvane::platform::OpenedInput& input) {
    size_ = input.stamp.size;
    using korvane::platform::InputKind;
    switch (input.kind) {
      case InputKind::Missing:
        Fail(path, ErrorText(input.error));
        return;
      case InputKind::Directory:
        // A link met in a walk that now leads to a folder: walks never follow those.
        return;
      case InputKind::Other:
        Tell(path, "not a regular file, skipped", Outcome::Left);
        return;
      case InputKind::LinkOwnerDiffers:
        Tell(path, "link owned by another user than its target, skipped", Outcome::Left);
        return;
      case InputKind::OutsideFolder:
        Tell(path, "link to a file outside the folder, skipped", Outcome::Left);
        return;
      case InputKind::Regular:
        break;
    }
    if (korvane::platform::IsTemporaryName(BaseName(path)) ||
        korvane::platform::IsTemporaryName(input.name)) {
      Tell(path, "a temporary file left by an interrupted run, skipped", Outcome::Left);
    } else if (IsBackup(path)) {
      Tell(path, "a backup, skipped", Outcome::Done);
    } else if (const auto same = done_.find(Identity(input.stamp)); same != done_.end()) {
      Tell(path, "same file as " + Shown(same->second) + ", already done", Outcome::Done);
    } else {
      ConvertFile(path, input);
    }
    korvane::platform::CloseInput(input);
  }

  using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
  static FileIdentity Identity(const korvane::platform::FileStamp& stamp) {
    return {stamp.device, stamp.inode};
  }

  Outcome Failure(const std::string& path, const std::string& what, int error) {
    Fail(path, what + ": " + ErrorText(error));
    return Outcome::Failed;
  }

  // Closes the file (and clears it) before replacing it: Windows replaces no open file.
  Outcome ConvertFile(const std::string& path, korvane::platform::OpenedInput& input) {
    InputVerdict verdict;
    int error = VerdictOfInput(input.file, false, detector_.get(), in_, verdict);
    if (error != 0) {
      return Failure(path, "cannot read", error);
    }
    const Plan plan = PlanFor(options_, verdict, true);
    if (plan.action != Action::Convert) {
      const bool nothing = plan.action == Action::Nothing;
      Line(path, plan.words,
           Facts(nothing ? ConvertAction::Unchanged : ConvertAction::Left, verdict));
      if (nothing) {
        done_.emplace(Identity(input.stamp), path);
        return Outcome::Done;
      }
      return Outcome::Left;
    }
    const std::string backup =
        options_.backupSuffix.empty() ? "" : input.name + options_.backupSuffix;
    const std::string shownBackup = input.directory + backup;
    if (!backup.empty() && korvane::platform::NameExistsBeside(input, backup)) {
      Line(path, "backup " + Shown(shownBackup) + " already exists, not converted",
           Facts(ConvertAction::Left, verdict));
      return Outcome::Left;
    }
    error = korvane::platform::SeekTo(input.file, 0);
    if (error != 0) {
      return Failure(path, "cannot read", error);
    }
    korvane::platform::Replacement replacement;
    error = korvane::platform::BeginReplacement(input, path, options_.dryRun, replacement);
    if (error != 0) {
      TellLeftover(path, input, replacement);
      return Failure(path, "cannot create a temporary file beside it", error);
    }
    std::string failure;
    const Stop stop = Transcode(input.file, plan, replacement, failure);
    const std::string done = DoneWords(plan, substitutions_);
    if (!failure.empty()) {
      korvane::platform::AbandonReplacement(replacement);
      Fail(path, failure);
      TellLeftover(path, input, replacement);
      return Outcome::Failed;
    }
    if (stop.kind != StopKind::None) {
      korvane::platform::AbandonReplacement(replacement);
      TellLeftover(path, input, replacement);
      Line(path, StopText(stop, plan.from, plan.to) + ", not converted",
           Facts(ConvertAction::Left, verdict));
      return Outcome::Left;
    }
    ConvertFacts converted = Facts(ConvertAction::Converted, verdict);
    converted.from = NameOf(plan.from);
    converted.to = NameOf(plan.to);
    converted.backup = backup.empty() ? "" : shownBackup;
    converted.substitutions = substitutions_;
    korvane::platform::CloseFile(input.file);
    input.file = File{};
    error = korvane::platform::CommitReplacement(replacement, backup);
    Outcome outcome = Outcome::Done;
    if (error == EEXIST && !backup.empty()) {
      Line(path, "backup " + Shown(shownBackup) + " already exists, not converted",
           Facts(ConvertAction::Left, verdict));
      outcome = Outcome::Left;
    } else if (error == korvane::platform::ChangedError) {
      Line(path, "changed while it was converted, not converted",
           Facts(ConvertAction::Left, verdict));
      outcome = Outcome::Left;
    } else if (error != 0) {
      outcome = Failure(path, "cannot replace it", error);
    } else {
      done_.emplace(Identity(input.stamp), path);
      done_.emplace(Identity(replacement.made), path);
      Line(path, options_.dryRun ? done + " (dry run)" : done, converted);
    }
    korvane::platform::ReleaseSignals();
    TellLeftover(path, input, replacement);
    return outcome;
  }

  // A temporary or backup that the system would not let go after a failure: said, never hidden.
  void TellLeftover(const std::string& path, const korvane::platform::OpenedInput& input,
                    const korvane::platform::Replacement& replacement) {
    if (!replacement.leftover.empty()) {
      Fail(path, "could not remove " + ShownName(input.directory + replacement.leftover));
    }
  }

  // The conversion pass: from the file's start through the transcoder into the temporary (or
  // nowhere, in a dry run). A system error is put in `failure`.
  Stop Transcode(File file, const Plan& plan, korvane::platform::Replacement& replacement,
                 std::string& failure) {
    Transcoder transcoder(plan.from, plan.to, options_.substitute);
    bool start = true;
    for (;;) {
      const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(file, in_);
      if (piece.error != 0) {
        failure = "cannot read: " + ErrorText(piece.error);
        return {};
      }
      if (piece.count == 0) {
        substitutions_ = transcoder.Substitutions();
        return transcoder.Finish();
      }
      std::span<const unsigned char> in(in_.data(), piece.count);
      if (start) {
        in = WithoutMark(in, plan);
        start = false;
      }
      std::span<const unsigned char> out;
      const Stop stop = transcoder.Feed(in, out);
      if (stop.kind != StopKind::None) {
        return stop;
      }
      if (!options_.dryRun) {
        const int error = korvane::platform::WriteReplacement(replacement, out);
        if (error != 0) {
          failure = "cannot write the converted file: " + ErrorText(error);
          return {};
        }
      }
    }
  }

  // An I/O error of the filter: the run ends here.
  [[noreturn]] void Halt(const std::string& path, const std::string& what, int error) {
    Fail(path, what + ": " + ErrorText(error));
    std::exit(kStatusError);
  }

  // Standard input to standard output: the charset decided on the first MiB, then streamed.
  void Filter() {
    const std::string name = "standard input";
    if (korvane::platform::IsSameRegularFile(korvane::platform::StandardInput(),
                                             korvane::platform::StandardOutput())) {
      report_.Error("", "input is output", Outcome::Left);
      return;
    }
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
    std::span<const unsigned char> piece = WithoutMark(window, plan);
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
  Report report_;
  std::uint64_t size_ = 0;           // of the file in hand, for the progress line
  std::uint64_t substitutions_ = 0;  // made in the file in hand
  // Each file done in this run, by device and inode (its converted form too), with its name.
  std::map<FileIdentity, std::string> done_;
};

}  // namespace

int RunConvert(const Options& options) {
  return ConvertRun(options).Run();
}

}  // namespace korvane::cli
