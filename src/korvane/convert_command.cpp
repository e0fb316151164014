// korvane convert: each file to the target charset, replaced safely, or standard input to
// standard output. One line per file on standard output says what was done.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "charset_names.h"
#include "commands.h"
#include "console_output.h"
#include "dos_leftovers.h"
#include "file_verdict.h"
#include "flush_batch.h"
#include "interrupt_watch.h"
#include "json_output.h"
#include "ordered_runner.h"
#include "outcome.h"
#include "reading_difference.h"
#include "repair_pieces.h"
#include "replace_file.h"
#include "report.h"
#include "shown_name.h"
#include "standard_streams.h"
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

enum class Action { Convert, Repair, Nothing, Refuse };

struct Plan {
  Action action = Action::Refuse;
  Encoding from;
  Encoding to;
  std::string words;      // what the per-file line says when nothing is converted
  bool tidyOnly = false;  // already in the target: converted only for the line ends or the mark
  bool dropMark = false;  // a UTF-8 byte order mark at the start is left out
  bool rewriteDeclaration = false;  // the output's declaration is to name the target
};

// A file already in the target is passed through when DOS leftovers are to be tidied.
Plan Tidied(const Options& options, Plan plan, bool wholeInput) {
  if (options.tidy.Any() && wholeInput && plan.action == Action::Nothing) {
    plan.action = Action::Convert;
    plan.tidyOnly = true;
  }
  return plan;
}

std::string NameOf(Encoding encoding) {
  return std::string(CodepageName(encoding.codepage));
}

std::string AskForFrom(const InputVerdict& verdict) {
  return VerdictName(verdict) + " (" + VerdictDetail(verdict) + "), " + VerdictAdvice(verdict);
}

// The library's plan in the program's words. wholeInput: the verdict saw all of it (a file),
// not only the start (a pipe).
Plan PlanFor(const Options& options, const InputVerdict& verdict, bool wholeInput) {
  const unsigned flags =
      (options.repair ? KORVANE_PLAN_WITH_REPAIR : 0U) | (wholeInput ? 0U : KORVANE_PLAN_PREFIX);
  // The names were checked when the command line was read.
  const korvane::Plan decided =
      *korvane::PlanFor(verdict, options.fromName.c_str(), options.toName.c_str(), flags);
  Plan plan;
  // Text that is to stay ASCII is checked as such; it is named as UTF-8 is.
  plan.from = decided.ascii_only != 0 ? kAsciiOnly : Encoding{decided.source};
  plan.to = decided.ascii_only != 0 ? kAsciiOnly : Encoding{decided.target};
  plan.dropMark = decided.drop_mark != 0;
  plan.rewriteDeclaration = decided.rewrite_declaration != 0;
  switch (decided.action) {
    case KORVANE_PLAN_CONVERT:
      plan.action = Action::Convert;
      return plan;
    case KORVANE_PLAN_REPAIR:
      plan.action = Action::Repair;
      return plan;
    case KORVANE_PLAN_NOTHING:
      plan.action = Action::Nothing;
      plan.words = decided.reason == KORVANE_PLAN_REASON_ASCII
                       ? "ascii, nothing to change"
                       : "already " + std::string(CodepageName(decided.target));
      return Tidied(options, plan, wholeInput);
    case KORVANE_PLAN_REFUSE:
      break;
  }
  switch (decided.reason) {
    case KORVANE_PLAN_REASON_BINARY:
      plan.words = "binary, skipped";
      break;
    case KORVANE_PLAN_REASON_UTF8:
      plan.words = "already utf-8, not converted from " + NameOf(plan.from);
      break;
    case KORVANE_PLAN_REASON_NOT_UTF8:
      plan.words = "not valid UTF-8, not converted";
      break;
    case KORVANE_PLAN_REASON_DECLARATION:
      plan.words = VerdictName(verdict) + ", not converted: its declaration of " +
                   DeclaredWords(verdict) + " cannot be rewritten safely (" +
                   (verdict.declared_block == KORVANE_DECLARATION_ENCODED
                        ? "a mail message with encoded or several parts"
                        : "declarations that disagree") +
                   ")";
      break;
    default:
      plan.words = AskForFrom(verdict);
      break;
  }
  return plan;
}

// The name's last part: what a folder entry is called.
std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// UTF-8's byte order mark means nothing in a code page: the plan drops it when encoding into
// one (a file starting with it is still UTF-8 text).
std::span<const unsigned char> WithoutMark(std::span<const unsigned char> in, const Plan& plan) {
  constexpr std::array<unsigned char, 3> kMark = {0xEF, 0xBB, 0xBF};
  if (plan.dropMark && in.size() >= kMark.size() &&
      std::equal(kMark.begin(), kMark.end(), in.begin())) {
    return in.subspan(kMark.size());
  }
  return in;
}

// The first piece converted, with its declaration naming the target where the plan says so;
// `changed` tells whether it did.
std::span<const unsigned char> Declared(std::span<const unsigned char> out,
                                        std::vector<unsigned char>& room, bool& changed) {
  room.resize(out.size() + 20);
  std::size_t produced = 0;
  int rewritten = 0;
  if (korvane_declaration_rewrite(out.data(), out.size(), room.data(), room.size(), &produced,
                                  &rewritten) != KORVANE_OK) {
    return out;
  }
  changed = rewritten != 0;
  return {room.data(), produced};
}

// The words of a conversion done: the pair, and how many characters --substitute replaced.
std::string DoneWords(const Plan& plan, std::uint64_t substitutions, bool declarationChanged) {
  std::string words = NameOf(plan.from) + " -> " + NameOf(plan.to);
  if (declarationChanged) {
    words += ", declaration changed";
  }
  if (substitutions > 0) {
    words += ", " + std::to_string(substitutions) +
             (substitutions == 1 ? " character substituted" : " characters substituted");
  }
  return words;
}

// The words of a mojibake file repaired, and of one left because its reverse is not exact.
std::string RepairedWords(const InputVerdict& verdict, const Plan& plan) {
  std::string words = VerdictName(verdict) + " (" + ChainText(verdict) + "), repaired";
  return plan.to.IsUtf8() ? words : words + ", utf-8 -> " + NameOf(plan.to);
}

// Why a reverse is not exact, by the library's status.
constexpr std::array<std::pair<korvane_status, std::string_view>, 3> kNotExact = {{
    {KORVANE_ERROR_NO_MAPPING, "a character no reading could have made (bytes were lost)"},
    {KORVANE_ERROR_UNDEFINED_BYTE, "a byte the original page leaves undefined"},
    {KORVANE_ERROR_INVALID_UTF8, "a layer undone is not utf-8"},
}};

std::string NotRepairedWords(const InputVerdict& verdict, korvane_status status) {
  const auto* found = std::find_if(kNotExact.begin(), kNotExact.end(),
                                   [status](const auto& row) { return row.first == status; });
  const std::string why =
      found != kNotExact.end() ? std::string(found->second) : korvane_status_text(status);
  return VerdictName(verdict) + " (" + ChainText(verdict) + "), not repaired: " + why +
         ", left as it is";
}

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

FileIdentity Identity(const korvane::platform::FileStamp& stamp) {
  return {stamp.device, stamp.inode};
}

// What one worker thread holds: its own detector and read buffer.
struct Worker {
  Worker() : detector(CreateDetector(), &korvane_detector_free), in(kPieceSize) {}
  DetectorPointer detector;
  std::vector<unsigned char> in;
  std::uint64_t substitutions = 0;  // made in the file in hand
  std::string tidied;               // the DOS leftovers changed in it, in words
  bool tidyChanged = false;
  bool declarationChanged = false;
  std::vector<unsigned char> declared;  // the first piece with its declaration rewritten
  // The batch in hand is flushed to disk as a whole (--sync=batch): its files are written, and
  // renamed only once all are on the disk.
  bool flushTogether = false;
};

// One entry of the run in the order it is reported: a record made on the main thread (a name
// skipped, an error), or a file to convert, opened and checked there.
struct Job {
  Rendered record;
  bool convert = false;
  std::string path;
  korvane::platform::OpenedInput input;
  // Names of the file that a dry run earlier in this run would have split off (a real run's
  // rename took them from its link count).
  std::uint64_t namesSplitOff = 0;
};

// A file written to its temporary, to be renamed over it once its batch is flushed to disk
// (--sync=batch), with what its record needs.
struct PreparedReplace {
  korvane::platform::Replacement replacement;
  korvane::platform::OpenedInput input;  // its file closed, its folder kept for the rename
  std::string path;
  std::string backup;  // the backup's name beside it, or empty
  std::string shownBackup;
  std::string done;  // the words of its line once renamed
  ConvertFacts converted;
  ConvertFacts left;
  std::uint64_t size = 0;
  bool split = false;
};

// A job's record, and for a file the identities it had and took, for the set of files done.
struct JobResult {
  std::vector<Rendered> records;  // in the order they are told
  bool convert = false;
  bool remember = false;  // done (converted or needing nothing): a second name of it is not redone
  std::string path;
  FileIdentity old{};
  std::optional<FileIdentity> made;
  bool renamed = false;  // the conversion took the file's name
  // Converted under one of its several names: the others still hold the old file, which is no
  // longer done.
  bool split = false;
  // The signals held since the replace, let go once its record is out (on one thread; on
  // several the watch takes them and the worker lets go at once).
  bool signalsHeld = false;
  // Written, its rename due once its batch is flushed (Settle).
  std::unique_ptr<PreparedReplace> prepared;
};

class ConvertRun {
 public:
  explicit ConvertRun(const Options& options)
      : options_(options),
        report_({.json = options.json,
                 .nullEnded = options.nullEnded,
                 .quiet = options.quiet,
                 .flushEach = true,
                 .stats = options.stats}) {
    for (const File stream :
         {korvane::platform::StandardOutput(), korvane::platform::StandardError()}) {
      if (const auto identity = korvane::platform::RegularFileIdentity(stream)) {
        ownOutput_.push_back(*identity);
      }
    }
  }

  int Run() {
    const bool filter = options_.paths.size() == 1 && options_.paths.front() == "-";
    const unsigned threads =
        filter || !korvane::platform::InterruptWatch::Supported() ? 1 : ThreadsOf(options_);
    workers_.resize(threads);
    if (filter) {
      if (WorkerAt(0) == nullptr) {
        report_.Error("", "out of memory");
      } else {
        Filter();
      }
      return report_.Finish();
    }
    // On several threads the signals raise the watch's flag (on whichever thread they reach),
    // made before the first thread; on one, the handler of the replacement in progress takes
    // them, until a batch of files is flushed together: a thread then holds many temporaries,
    // which no handler could remove, and the watch is made first.
    std::optional<korvane::platform::InterruptWatch> watch;
    const auto watchSignals = [this, &watch] {
      if (!watch) {
        watch.emplace();
        watch_ = &*watch;
      }
      return true;
    };
    if (options_.sync == SyncMode::Batch && !options_.dryRun &&
        korvane::platform::FileSystemFlushSupported()) {
      syncBatch_ = FilesFlushedTogether(threads);
    }
    if (syncBatch_ < kFlushedTogetherFrom) {
      syncBatch_ = 0;
    }
    {
      // Each job holds its file and folder open till done: one job a batch keeps few open,
      // unless batches are flushed together.
      Runner::BatchSteps steps;
      if (syncBatch_ > 0) {
        steps.begin = [this, &watchSignals](std::size_t jobs, std::size_t worker) {
          Worker* own = WorkerAt(worker);
          if (own == nullptr) {
            return false;
          }
          own->flushTogether = jobs >= kFlushedTogetherFrom;
          if (own->flushTogether) {
            watchSignals();  // on one thread, made here (between files, on that thread)
          }
          return own->flushTogether;
        };
        steps.settle = [this](std::vector<JobResult>& results, std::size_t) { Settle(results); };
        steps.perThread = kBatchesInFlight;
      }
      Runner runner(
          threads, [this](Job& job, std::size_t worker) { return Work(job, worker); },
          [this](JobResult& result) { Release(result); }, syncBatch_ > 0 ? syncBatch_ : 1,
          watchSignals, std::move(steps));
      runner_ = &runner;
      for (const std::string& path : options_.paths) {
        if (Stopping()) {
          break;
        }
        Path(path);
      }
      runner.Finish();
      runner_ = nullptr;
    }
    std::vector<FlushFailure> failures;
    flushBatch_.Flush(failures);
    std::vector<Rendered> flushed;
    FlushFailed(failures, flushed);
    for (const Rendered& record : flushed) {
      Emit(record);
    }
    if (options_.names && !Stopping()) {
      ConvertNames();
    }
    const int status = report_.Finish();
    if (watch) {
      watch->EndIfInterrupted();
    }
    return status;
  }

 private:
  using Runner = OrderedRunner<Job, JobResult>;

  bool Interrupted() const { return watch_ != nullptr && watch_->Interrupted(); }
  // Whether the run starts no more files and abandons those in hand: a signal came (on several
  // threads), or standard output is lost, so a file done could not be told.
  bool Stopping() const { return Interrupted() || outputLost_.load(std::memory_order_relaxed); }
  // What a file abandoned for it says.
  const char* StopWords() const { return Interrupted() ? kInterrupted : kOutputLost; }

  // Sends a record out; false when it could not be told, standard output being lost, which
  // stops the run.
  bool Emit(const Rendered& record) {
    if (report_.Emit(record)) {
      return true;
    }
    outputLost_.store(true, std::memory_order_relaxed);
    return false;
  }

  // A file's record, PATH: WORDS or its JSON object; the report sends each out as it is made,
  // so a run broken off has told of every file it did.
  Rendered LineRecord(const std::string& path, const std::string& words, const ConvertFacts& facts,
                      std::uint64_t size) const {
    const Outcome outcome = facts.action == ConvertAction::Left ? Outcome::Left : Outcome::Done;
    Rendered record = report_.Render(
        RecordType::File, outcome, path, size, [&] { return Shown(path) + ": " + words; },
        [&] { return ConvertJson(facts, words); });
    record.kind = SummaryKind(facts);
    return record;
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
    Send(SkippedRecord(path, words, outcome, size_));
  }

  Rendered SkippedRecord(const std::string& path, const std::string& words, Outcome outcome,
                         std::uint64_t size) const {
    return report_.Render(
        RecordType::Skipped, outcome, path, size, [&] { return Shown(path) + ": " + words; },
        [&] {
          return nlohmann::ordered_json{{"reason", Reason(words)}};
        });
  }

  void Fail(const std::string& path, const std::string& why, Outcome outcome = Outcome::Failed) {
    Send(report_.RenderError(path, why, outcome));
  }

  // A record made on the main thread takes its place among the files in flight.
  void Send(Rendered record) {
    if (runner_ == nullptr) {
      Emit(record);
      return;
    }
    Job job;
    job.record = std::move(record);
    runner_->Submit(std::move(job));
  }

  // What the record of a file read tells beside its words.
  ConvertFacts Facts(ConvertAction action, const InputVerdict& verdict) const {
    ConvertFacts facts;
    facts.action = action;
    facts.verdict = options_.fromVerdict ? VerdictName(verdict) : "";
    facts.dryRun = options_.dryRun;
    return facts;
  }

  // A name in a plain line: escaped, except in -0's records, which a reader splits at NUL.
  std::string Shown(const std::string& name) const {
    return report_.Style().nullEnded ? name : ShownName(name);
  }

  // The name of a file beside the input, as the lines show names.
  static std::string ShownBeside(const korvane::platform::OpenedInput& input,
                                 std::string_view name) {
    const std::string_view own = input.name;
    return input.directory + std::string(own.substr(0, own.size() - BaseName(own).size())) +
           std::string(name);
  }

  // The file the entry is a backup of, as shown, by its name: NAME+SUFFIX of -b with NAME in the
  // same folder, or the mark korvane gave it as it made it (whatever -b says now).
  std::optional<std::string> BackupOf(const korvane::platform::TreeEntry& entry,
                                      const korvane::platform::OpenedInput& input) const {
    const std::string& suffix = options_.backupSuffix;
    const std::string& name = entry.name;
    if (!suffix.empty() && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      const std::string_view original =
          std::string_view(name).substr(0, name.size() - suffix.size());
      if (korvane::platform::NameExistsBesideEntry(entry, original)) {
        const std::string_view path = entry.path;
        return std::string(path.substr(0, path.size() - suffix.size()));
      }
    }
    const std::optional<korvane::platform::BackupMark> mark = korvane::platform::MarkOf(input);
    if (mark && mark->backup == BaseName(input.name) && mark->original != mark->backup &&
        RegularBeside(input, mark->original)) {
      return ShownBeside(input, mark->original);
    }
    return std::nullopt;
  }

  static bool RegularBeside(const korvane::platform::OpenedInput& input, std::string_view name) {
    const File file = korvane::platform::OpenBeside(input, name);
    if (file.native == File{}.native) {
      return false;
    }
    korvane::platform::CloseFile(file);
    return true;
  }

  void Path(const std::string& path) {
    const korvane::platform::TreeEntry entry = named_.Find(path);
    using korvane::platform::EntryKind;
    if (entry.kind == EntryKind::Folder) {
      if (!options_.recursive) {
        Fail(path, "is a directory (-r walks it)");
        return;
      }
      korvane::platform::WalkTree(entry,
                                  [this](const korvane::platform::TreeEntry& met) { Visit(met); });
      return;
    }
    if (entry.kind == EntryKind::Error) {
      Fail(path, entry.error);
      return;
    }
    korvane::platform::OpenedInput input = korvane::platform::OpenEntry(entry);
    Opened(entry, input);
  }

  void Visit(const korvane::platform::TreeEntry& entry) {
    if (Stopping()) {
      return;
    }
    using korvane::platform::EntryKind;
    switch (entry.kind) {
      case EntryKind::Error:
        Fail(entry.path, entry.error);
        return;
      case EntryKind::Other:
        Tell(entry.path, "not a regular file, skipped", Outcome::Left);
        return;
      case EntryKind::Folder:
      case EntryKind::File:
        break;
    }
    korvane::platform::OpenedInput input = korvane::platform::OpenEntry(entry);
    Opened(entry, input);
  }

  // The names --names looks at in the paths given: the names below a folder walked (a folder
  // after the names in it) and the names given of files; never a folder given itself.
  void ForEachName(const std::vector<std::string>& paths,
                   const std::function<void(const korvane::platform::TreeEntry&)>& visit) {
    using korvane::platform::EntryKind;
    korvane::platform::NamedPaths named;
    for (const std::string& path : paths) {
      const korvane::platform::TreeEntry entry = named.Find(path);
      if (entry.kind == EntryKind::Folder) {
        if (options_.recursive) {
          korvane::platform::WalkTreeAndFolders(entry,
                                                [&visit](const korvane::platform::TreeEntry& met) {
                                                  if (met.kind != EntryKind::Error) {
                                                    visit(met);
                                                  }
                                                });
        }
      } else if (entry.kind != EntryKind::Error && entry.folder) {
        visit(entry);
      }
    }
  }

  // After the contents, so that no rename moves a name a worker holds. Each folder given is a
  // tree whose names share a page, and so are the files given; the page of each is decided apart.
  void ConvertNames() {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    korvane::platform::NamedPaths named;
    for (const std::string& path : options_.paths) {
      (named.Find(path).kind == korvane::platform::EntryKind::Folder ? folders : files)
          .push_back(path);
    }
    if (!files.empty()) {
      ConvertNames(files, "");
    }
    for (const std::string& folder : folders) {
      if (Stopping()) {
        break;
      }
      ConvertNames({folder}, folder);
    }
  }

  // The names that are not UTF-8 are one text for the verdict, a line each: each holds too few
  // letters to tell the page alone. When the verdict names no page, nothing is renamed.
  void ConvertNames(const std::vector<std::string>& paths, const std::string& shown) {
    std::string names;
    ForEachName(paths, [&names](const korvane::platform::TreeEntry& entry) {
      if (!IsValidUtf8(entry.name)) {
        names += entry.name;
        names += '\n';
      }
    });
    if (names.empty()) {
      return;
    }
    const InputVerdict verdict = VerdictOfStart(
        std::span(reinterpret_cast<const unsigned char*>(names.data()), names.size()),  // NOLINT
        false);
    const std::string from = options_.namesFrom.empty() ? "auto" : options_.namesFrom;
    const std::optional<korvane::Plan> plan = korvane::PlanFor(verdict, from.c_str(), "utf-8", 0);
    if (!plan || plan->action != KORVANE_PLAN_CONVERT) {
      std::string words = "names not UTF-8: " + VerdictName(verdict) + " (" +
                          VerdictDetail(verdict) + "), nothing renamed";
      const std::optional<DifferingWords> differ =
          verdict.runner_up < 0 || verdict.rival < 0 || verdict.rival == verdict.runner_up
              ? std::nullopt
              : FirstDifference(std::span(reinterpret_cast<const unsigned char*>(  // NOLINT
                                              names.data()),
                                          names.size()),
                                verdict.runner_up, verdict.rival);
      if (differ) {
        words += "; \"" + differ->first + "\" in " + std::string(CodepageName(verdict.runner_up)) +
                 ", \"" + differ->second + "\" in " + std::string(CodepageName(verdict.rival));
      }
      report_.Error(shown, words + "; name their code page with --names-from CHARSET",
                    Outcome::Left);
      return;
    }
    const Encoding page{plan->source};
    ForEachName(paths, [this, page](const korvane::platform::TreeEntry& entry) {
      if (!Stopping() && !IsValidUtf8(entry.name)) {
        RenameEntry(entry, page);
      }
    });
  }

  void RenameEntry(const korvane::platform::TreeEntry& entry, Encoding page) {
    Transcoder transcoder(page, kUtf8, false);
    std::span<const unsigned char> out;
    Stop stop = transcoder.Feed(
        std::span(reinterpret_cast<const unsigned char*>(entry.name.data()),  // NOLINT
                  entry.name.size()),
        out);
    std::string name(reinterpret_cast<const char*>(out.data()), out.size());  // NOLINT
    if (stop.kind == StopKind::None) {
      stop = transcoder.Finish();
    }
    const std::string converted = NameOf(page) + " -> utf-8";
    if (stop.kind != StopKind::None) {
      EmitName(entry, "", "not renamed: " + StopText(stop, page, kUtf8), Outcome::Left);
      return;
    }
    int error = 0;
    if (options_.dryRun) {
      error = korvane::platform::NameExistsBesideEntry(entry, name) ? EEXIST : 0;
    } else {
      error = korvane::platform::RenameEntry(entry, name);
    }
    if (error == EEXIST) {
      EmitName(entry, name, "not renamed: " + Shown(name) + " exists", Outcome::Left);
    } else if (error != 0) {
      Fail(entry.path, "not renamed to " + Shown(name) + ": " + ErrorText(error));
    } else {
      const std::string done = "renamed to " + Shown(name) + ", " + converted;
      EmitName(entry, name, options_.dryRun ? done + " (dry run)" : done, Outcome::Done);
    }
  }

  // A name's record: PATH: WORDS, or its JSON object with the old name as it was (bytes, as
  // "path" carries them) and the new one as text.
  void EmitName(const korvane::platform::TreeEntry& entry, const std::string& name,
                const std::string& words, Outcome outcome) {
    Emit(report_.Render(
        RecordType::Name, outcome, entry.path, 0, [&] { return Shown(entry.path) + ": " + words; },
        [&] {
          return nlohmann::ordered_json{
              {"action", outcome == Outcome::Done ? "renamed" : "left"},
              {"dry_run", options_.dryRun},
              {"folder", entry.kind == korvane::platform::EntryKind::Folder},
              {"name", PathJson(entry.name)},
              {"new_name", name.empty() ? nlohmann::ordered_json() : PathJson(name)},
              {"message", words}};
        }));
  }

  // Decided here, in the order of the run: what is skipped, and whether a file is one done
  // before under another name; a file to convert goes to a worker, which closes it.
  void Opened(const korvane::platform::TreeEntry& entry, korvane::platform::OpenedInput& input) {
    const std::string& path = entry.path;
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
    const FileIdentity identity = Identity(input.stamp);
    if (InFlight(identity)) {
      // A second name of a file still being converted: its outcome decides this one's, and its
      // rename changed this name's link count.
      runner_->Drain();
      korvane::platform::Restamp(input);
    }
    if (Stopping()) {
      korvane::platform::CloseInput(input);
    } else if (IsOwnOutput(identity)) {
      Tell(path, "the run's own output, skipped", Outcome::Left);
      korvane::platform::CloseInput(input);
    } else if (korvane::platform::IsTemporaryName(BaseName(path)) ||
               korvane::platform::IsTemporaryName(input.name)) {
      Tell(path, "a temporary file left by an interrupted run, skipped", Outcome::Left);
      korvane::platform::CloseInput(input);
    } else if (const std::optional<std::string> original = BackupOf(entry, input)) {
      Tell(path, "a backup of " + Shown(*original) + ", skipped", Outcome::Done);
      korvane::platform::CloseInput(input);
    } else if (const auto same = done_.find(identity);
               same != done_.end() &&
               (!same->second.replaced ||
                !korvane::platform::SameFileBeside(input, BaseName(input.name)))) {
      Tell(path, "same file as " + Shown(same->second.name) + ", already done", Outcome::Done);
      korvane::platform::CloseInput(input);
    } else {
      Claim(identity);
      Job job;
      job.convert = true;
      job.path = path;
      job.input = input;
      if (const auto split = namesSplitOff_.find(identity); split != namesSplitOff_.end()) {
        job.namesSplitOff = split->second;
      }
      runner_->Submit(std::move(job));
    }
  }

  // The identities of the files in flight (as read, and as converted once the temporary is
  // made), so the main thread waits for a file's outcome before it meets the file again.
  bool InFlight(const FileIdentity& identity) {
    const std::scoped_lock lock(flightMutex_);
    return inFlight_.contains(identity);
  }
  void Claim(const FileIdentity& identity) {
    const std::scoped_lock lock(flightMutex_);
    inFlight_.insert(identity);
  }

  // The state of a worker thread, made by the thread when first needed; null without memory.
  Worker* WorkerAt(std::size_t worker) {
    std::unique_ptr<Worker>& own = workers_[worker];
    if (!own) {
      own = std::make_unique<Worker>();
    }
    return own->detector ? own.get() : nullptr;
  }

  JobResult Work(Job& job, std::size_t workerIndex) {
    JobResult result;
    if (!job.convert) {
      result.records.push_back(std::move(job.record));
      return result;
    }
    result.convert = true;
    result.path = job.path;
    result.old = Identity(job.input.stamp);
    Worker* worker = WorkerAt(workerIndex);
    if (worker == nullptr) {
      result.records.push_back(report_.RenderError(job.path, "out of memory"));
    } else if (!Stopping()) {  // else not begun: nothing to say
      ConvertFile(*worker, job.path, job.input, job.namesSplitOff, result);
    }
    if (result.renamed && options_.sync == SyncMode::Batch &&
        job.input.folder.native != File{}.native) {
      std::vector<FlushFailure> failures;
      flushBatch_.Hold(job.input.folder, ShownBeside(job.input, ""), failures);
      FlushFailed(failures, result.records);
    }
    korvane::platform::CloseInput(job.input);
    if (result.signalsHeld && watch_ != nullptr) {
      korvane::platform::ReleaseSignals();
      result.signalsHeld = false;
    }
    return result;
  }

  // On the main thread, in the order of the run.
  void Release(JobResult& result) {
    bool told = true;
    for (const Rendered& record : result.records) {
      told = Emit(record) && told;
    }
    if (!told && result.renamed) {
      report_.NoteUntold(result.path);  // a file renamed is named at the end instead
    }
    if (result.signalsHeld) {
      korvane::platform::ReleaseSignals();
    }
    if (!result.convert) {
      return;
    }
    if (result.remember) {
      // A file split from its other names is not done under those: they still hold the old.
      if (!result.split) {
        done_.emplace(result.old, Done{result.path, result.renamed});
      } else if (options_.dryRun && options_.backupSuffix.empty()) {
        // (With -b the backup would have taken the name's place on the old file.)
        ++namesSplitOff_[result.old];
      }
      if (result.made) {
        done_.emplace(*result.made, Done{result.path, false});
      }
    }
    const std::scoped_lock lock(flightMutex_);
    inFlight_.erase(result.old);
    if (result.made) {
      inFlight_.erase(*result.made);
    }
  }

  // The failures of a flush, as error records.
  void FlushFailed(const std::vector<FlushFailure>& failures,
                   std::vector<Rendered>& records) const {
    for (const FlushFailure& failure : failures) {
      records.push_back(report_.RenderError(failure.folder, failure.why));
    }
  }

  Rendered Failure(const std::string& path, const std::string& what, int error) const {
    return report_.RenderError(path, what + ": " + ErrorText(error));
  }

  // --sync=batch: the batch's files written, each closed, one flush of the file system for them
  // all, and only then their renames; a failed flush, or a stop, renames none. A batch of a few
  // files flushes each instead, as a flush of the file system also waits for every other
  // program's writes to it.
  void Settle(std::vector<JobResult>& results) {
    std::vector<JobResult*> due;
    for (JobResult& result : results) {
      if (result.prepared) {
        due.push_back(&result);
      }
    }
    // Leaves the file as it was, with the record saying why.
    const auto drop = [this](JobResult& result, Rendered record) {
      PreparedReplace& prepared = *result.prepared;
      korvane::platform::AbandonReplacement(prepared.replacement);
      result.records.push_back(std::move(record));
      Leftover(result.records, prepared.path, prepared.input, prepared.replacement);
    };
    int flushed = 0;
    if (due.size() >= kFlushedTogetherFrom) {
      File folder{};
      for (JobResult* result : due) {
        PreparedReplace& prepared = *result->prepared;
        const int error = korvane::platform::CloseReplacement(prepared.replacement);
        if (error != 0 && flushed == 0) {
          flushed = error;  // the batch is not flushed: none of it is renamed
        }
        folder = prepared.input.folder;
      }
      if (flushed == 0 && !Stopping()) {
        flushed = korvane::platform::FlushFileSystem(folder);
      }
    }
    for (JobResult* result : due) {
      PreparedReplace& prepared = *result->prepared;
      if (Stopping()) {
        drop(*result, report_.RenderError(prepared.path, StopWords()));
      } else if (flushed != 0) {
        drop(*result, Failure(prepared.path, "cannot replace it", flushed));
      } else {
        Commit(prepared, prepared.input, *result);
        if (result->renamed) {
          std::vector<FlushFailure> failures;
          flushBatch_.Hold(prepared.input.folder, ShownBeside(prepared.input, ""), failures);
          FlushFailed(failures, result->records);
        }
      }
      korvane::platform::CloseInput(prepared.input);
      if (result->signalsHeld) {
        korvane::platform::ReleaseSignals();
        result->signalsHeld = false;
      }
      result->prepared.reset();
    }
  }

  // Renames the temporary over the file and gives the result the file's record.
  void Commit(PreparedReplace& prepared, const korvane::platform::OpenedInput& input,
              JobResult& result) {
    std::vector<Rendered>& records = result.records;
    const std::string& path = prepared.path;
    const int error = korvane::platform::CommitReplacement(prepared.replacement, prepared.backup);
    if (error == EEXIST && !prepared.backup.empty()) {
      records.push_back(LineRecord(
          path, "backup " + Shown(prepared.shownBackup) + " already exists, not converted",
          prepared.left, prepared.size));
    } else if (error == korvane::platform::LabelError) {
      records.push_back(
          LineRecord(path, LabelWords(prepared.replacement), prepared.left, prepared.size));
    } else if (error == korvane::platform::ChangedError) {
      records.push_back(LineRecord(path, "changed while it was converted, not converted",
                                   prepared.left, prepared.size));
    } else if (error != 0) {
      records.push_back(Failure(path, "cannot replace it", error));
    } else {
      result.remember = true;
      result.renamed = !options_.dryRun;
      result.split = prepared.split;
      records.push_back(LineRecord(path,
                                   options_.dryRun ? prepared.done + " (dry run)" : prepared.done,
                                   prepared.converted, prepared.size));
    }
    result.signalsHeld = true;
    Leftover(records, path, input, prepared.replacement);
  }

  // Closes the file (and clears it) before replacing it: Windows replaces no open file. Its
  // records go in the result.
  void ConvertFile(Worker& worker, const std::string& path, korvane::platform::OpenedInput& input,
                   std::uint64_t namesSplitOff, JobResult& result) {
    const std::uint64_t size = input.stamp.size;
    std::vector<Rendered>& records = result.records;
    InputVerdict verdict;
    int error = VerdictOfInput(input.file, false, worker.detector.get(), worker.in, verdict);
    if (error != 0) {
      records.push_back(Failure(path, "cannot read", error));
      return;
    }
    const Plan plan = PlanFor(options_, verdict, true);
    if (plan.action == Action::Nothing || plan.action == Action::Refuse) {
      const bool nothing = plan.action == Action::Nothing;
      ConvertFacts facts = Facts(nothing ? ConvertAction::Unchanged : ConvertAction::Left, verdict);
      std::string words = plan.words;
      if (verdict.kind == KORVANE_VERDICT_UNCLEAR && !facts.verdict.empty()) {
        words += Difference(worker, input.file, verdict, facts);
      }
      records.push_back(LineRecord(path, words, facts, size));
      result.remember = nothing;
      return;
    }
    if (const std::optional<std::string> original = BackupByContent(worker, input, plan)) {
      records.push_back(SkippedRecord(path, "a backup of " + Shown(*original) + ", skipped",
                                      Outcome::Done, size));
      return;
    }
    const std::string backup =
        options_.backupSuffix.empty() ? "" : input.name + options_.backupSuffix;
    const std::string shownBackup = input.directory + backup;
    // A backup there that holds the original (an interrupted run's) is kept; any other stays.
    const bool backupKept = !backup.empty() && korvane::platform::NameExistsBeside(input, backup) &&
                            HoldsTheOriginal(worker, input, BaseName(backup));
    if (!backup.empty() && !backupKept && korvane::platform::NameExistsBeside(input, backup)) {
      records.push_back(
          LineRecord(path, "backup " + Shown(shownBackup) + " already exists, not converted",
                     Facts(ConvertAction::Left, verdict), size));
      return;
    }
    if (!korvane::platform::MayRewrite(input)) {
      records.push_back(LineRecord(path, "another user's file you may not write, not converted",
                                   Facts(ConvertAction::Left, verdict), size));
      return;
    }
    if (const std::string why =
            ObstacleWords(korvane::platform::ReplaceObstacle(input, backup), Shown(shownBackup));
        !why.empty()) {
      records.push_back(LineRecord(path, why, Facts(ConvertAction::Left, verdict), size));
      return;
    }
    // The rename gives this name a new file; the file's other names keep the old one.
    const std::uint64_t allNames = korvane::platform::NamesOf(input);
    const std::uint64_t ownBackup = OwnBackupLink(input, backupKept ? BaseName(backup) : "");
    const std::uint64_t names =
        allNames > namesSplitOff + ownBackup ? allNames - namesSplitOff - ownBackup : 1;
    const auto splitRefused = [&] {
      if (names <= 1 || options_.splitLinks) {
        return false;
      }
      records.push_back(LineRecord(
          path,
          "has " + std::to_string(names) + " names; converting would split them; not converted",
          Facts(ConvertAction::Left, verdict), size));
      return true;
    };
    // A file only tidied may need nothing: it is known once read.
    if (!plan.tidyOnly && splitRefused()) {
      return;
    }
    error = korvane::platform::SeekTo(input.file, 0);
    if (error != 0) {
      records.push_back(Failure(path, "cannot read", error));
      return;
    }
    korvane::platform::Replacement replacement;
    error = korvane::platform::BeginReplacement(input, path, options_.dryRun, replacement);
    if (error == korvane::platform::LabelError) {
      records.push_back(
          LineRecord(path, LabelWords(replacement), Facts(ConvertAction::Left, verdict), size));
      return;
    }
    if (error != 0) {
      Leftover(records, path, input, replacement);
      records.push_back(Failure(path, "cannot create a temporary file beside it", error));
      return;
    }
    if (!options_.dryRun) {
      result.made = Identity(replacement.made);
      Claim(*result.made);
    }
    std::string failure;
    korvane_status repairStatus = KORVANE_OK;
    const Stop stop =
        plan.action == Action::Repair
            ? Repair(worker, input.file, verdict, plan, replacement, repairStatus, failure)
            : Transcode(worker, input.file, plan, replacement, failure);
    std::string done = plan.action == Action::Repair
                           ? RepairedWords(verdict, plan) +
                                 (worker.declarationChanged ? ", declaration changed" : "")
                       : plan.tidyOnly
                           ? (plan.from.IsAscii() ? "ascii" : plan.words)
                           : DoneWords(plan, worker.substitutions, worker.declarationChanged);
    if (!worker.tidied.empty()) {
      done += ", " + worker.tidied;
    }
    if (names > 1) {
      done += names == 2 ? ", split from its other name"
                         : ", split from its " + std::to_string(names - 1) + " other names";
    }
    if (backupKept) {
      done += ", kept the backup " + Shown(shownBackup) + " an interrupted run left";
    }
    if (failure.empty() && Stopping()) {
      failure = StopWords();
    }
    if (!failure.empty()) {
      korvane::platform::AbandonReplacement(replacement);
      records.push_back(report_.RenderError(path, failure));
      Leftover(records, path, input, replacement);
      return;
    }
    if (plan.tidyOnly && stop.kind == StopKind::None && !worker.tidyChanged) {
      // Nothing to tidy: the file stays as it is, not rewritten.
      korvane::platform::AbandonReplacement(replacement);
      Leftover(records, path, input, replacement);
      records.push_back(
          LineRecord(path, plan.words, Facts(ConvertAction::Unchanged, verdict), size));
      result.remember = true;
      return;
    }
    if (repairStatus == KORVANE_OK && stop.kind == StopKind::None && plan.tidyOnly &&
        splitRefused()) {
      korvane::platform::AbandonReplacement(replacement);
      Leftover(records, path, input, replacement);
      return;
    }
    if (repairStatus != KORVANE_OK || stop.kind != StopKind::None) {
      korvane::platform::AbandonReplacement(replacement);
      Leftover(records, path, input, replacement);
      const std::string why = repairStatus != KORVANE_OK
                                  ? NotRepairedWords(verdict, repairStatus)
                                  : StopText(stop, plan.from, plan.to) + ", not converted";
      records.push_back(LineRecord(path, why, Facts(ConvertAction::Left, verdict), size));
      return;
    }
    ConvertFacts converted = Facts(ConvertAction::Converted, verdict);
    if (plan.action == Action::Repair) {
      for (std::size_t i = 0; i < verdict.chain_length; ++i) {
        converted.repaired.emplace_back(CodepageName(verdict.chain[i]));
      }
    }
    converted.from = NameOf(plan.from);
    converted.to = NameOf(plan.to);
    converted.backup = backup.empty() ? "" : shownBackup;
    converted.substitutions = worker.substitutions;
    korvane::platform::CloseFile(input.file);
    input.file = File{};
    replacement.backupKept = backupKept;
    replacement.flush = ReplacementFlush(options_.sync);
    PreparedReplace prepared{.replacement = std::move(replacement),
                             .input = {},
                             .path = path,
                             .backup = backup,
                             .shownBackup = shownBackup,
                             .done = std::move(done),
                             .converted = std::move(converted),
                             .left = Facts(ConvertAction::Left, verdict),
                             .size = size,
                             .split = names > 1};
    if (worker.flushTogether) {
      // Renamed once its batch is flushed: the folder goes with it (the job's input left empty).
      std::swap(prepared.input, input);
      result.prepared = std::make_unique<PreparedReplace>(std::move(prepared));
      return;
    }
    Commit(prepared, input, result);
  }

  static std::string LabelWords(const korvane::platform::Replacement& replacement) {
    return ErrorText(korvane::platform::LabelError) + " (" + ShownName(replacement.label) +
           "), not converted";
  }

  // What refuses a file before anything is made for it, in words ("" for nothing).
  static std::string ObstacleWords(korvane::platform::Obstacle obstacle,
                                   const std::string& shownBackup) {
    using korvane::platform::Obstacle;
    switch (obstacle) {
      case Obstacle::None:
        return "";
      case Obstacle::StickyFolder:
        return "another user's file in a sticky folder that is not yours, not converted";
      case Obstacle::Immutable:
        return "immutable (chattr +i), not converted";
      case Obstacle::AppendOnly:
        return "append-only (chattr +a), not converted";
      case Obstacle::FolderImmutable:
        return "in an immutable folder, not converted";
      case Obstacle::FolderAppendOnly:
        return "in an append-only folder, not converted";
      case Obstacle::BackupNameTooLong:
        return "backup name " + shownBackup + " would be too long, not converted";
      case Obstacle::ReadOnly:
        return "read-only, not converted";
      case Obstacle::InUse:
        return "open in another program, not converted";
    }
    return "";
  }

  // Whether the bytes of `file`, converted from the plan's source to `to` (as they are, where the
  // two are one), are the bytes of `other`.
  bool Yields(Worker& worker, File file, const Plan& plan, Encoding to, File other) const {
    if (korvane::platform::SeekTo(file, 0) != 0 || korvane::platform::SeekTo(other, 0) != 0) {
      return false;
    }
    std::vector<unsigned char> theirs(kPieceSize);
    std::span<const unsigned char> pending;
    bool ended = false;
    const auto matches = [&](std::span<const unsigned char> out) {
      while (!out.empty()) {
        if (pending.empty()) {
          const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(other, theirs);
          if (piece.error != 0 || piece.count == 0) {
            return false;
          }
          pending = std::span<const unsigned char>(theirs.data(), piece.count);
        }
        const std::size_t n = std::min(out.size(), pending.size());
        if (!std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n),
                        pending.begin())) {
          return false;
        }
        out = out.subspan(n);
        pending = pending.subspan(n);
      }
      return true;
    };
    Plan pair = plan;
    pair.to = to;
    pair.dropMark = plan.from.IsUtf8() && !to.IsUtf8();
    const bool asItIs = plan.from.codepage == to.codepage;
    Transcoder transcoder(plan.from, to, options_.substitute);
    for (bool start = true;; start = false) {
      const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(file, worker.in);
      if (piece.error != 0) {
        return false;
      }
      if (piece.count == 0) {
        ended = true;
        break;
      }
      std::span<const unsigned char> in(worker.in.data(), piece.count);
      std::span<const unsigned char> out = in;
      if (!asItIs &&
          transcoder.Feed(start ? WithoutMark(in, pair) : in, out).kind != StopKind::None) {
        return false;
      }
      if (!matches(out)) {
        return false;
      }
    }
    if (!ended || (!asItIs && transcoder.Finish().kind != StopKind::None) || !pending.empty()) {
      return false;
    }
    const korvane::platform::ReadResult rest = korvane::platform::ReadBlock(other, theirs);
    return rest.error == 0 && rest.count == 0;
  }

  // The file the input is a backup of by its content, as shown: a name beside it that the
  // input's own name begins with, followed by a mark (. ~ - _ and the like, as in .orig or ~),
  // whose bytes are the input's own (or the same file), the input's conversion by the plan, or
  // the input converted to UTF-8.
  std::optional<std::string> BackupByContent(Worker& worker,
                                             const korvane::platform::OpenedInput& input,
                                             const Plan& plan) const {
    const std::string_view own = BaseName(input.name);
    for (std::size_t at = own.size() - 1; at > 0; --at) {
      const char c = own[at];
      const bool mark = (c >= 0x21 && c < 0x30) || (c >= 0x3A && c < 0x41) ||
                        (c >= 0x5B && c < 0x61) || (c >= 0x7B && c < 0x7F);
      if (!mark) {
        continue;
      }
      const std::string_view sibling = own.substr(0, at);
      const File other = korvane::platform::OpenBeside(input, sibling);
      if (other.native == File{}.native) {
        continue;
      }
      const bool backup = korvane::platform::SameFileBeside(input, sibling) ||
                          Yields(worker, input.file, plan, plan.from, other) ||
                          Yields(worker, input.file, plan, plan.to, other) ||
                          HoldsTheSameText(worker, input.file, plan, other);
      korvane::platform::CloseFile(other);
      if (backup) {
        return ShownBeside(input, sibling);
      }
    }
    return std::nullopt;
  }

  // Whether `other` holds the file's text in its own charset (its verdict's), as a file converted
  // from it (by an earlier run, to another target) does.
  bool HoldsTheSameText(Worker& worker, File file, const Plan& plan, File other) const {
    InputVerdict verdict;
    if (korvane::platform::SeekTo(other, 0) != 0 ||
        VerdictOfInput(other, false, worker.detector.get(), worker.in, verdict) != 0) {
      return false;
    }
    if (verdict.kind == KORVANE_VERDICT_UTF8) {
      return !plan.to.IsUtf8() && Yields(worker, file, plan, kUtf8, other);
    }
    return verdict.kind == KORVANE_VERDICT_CODEPAGE && verdict.codepage != plan.to.codepage &&
           Yields(worker, file, plan, Encoding{verdict.codepage}, other);
  }

  // Whether the backup's name beside the input holds the original: the file itself (a link an
  // interrupted run made) or a copy of its bytes, owned by the original's owner or the user.
  bool HoldsTheOriginal(Worker& worker, const korvane::platform::OpenedInput& input,
                        std::string_view backup) const {
    if (korvane::platform::SameFileBeside(input, backup)) {
      return true;
    }
    const File other = korvane::platform::OpenBeside(input, backup);
    if (other.native == File{}.native) {
      return false;
    }
    // A copy someone else made at the name is not taken for the user's backup.
    Plan asItIs;
    asItIs.from = kUtf8;
    const bool same = korvane::platform::OwnedAlike(input.file, other) &&
                      Yields(worker, input.file, asItIs, kUtf8, other);
    korvane::platform::CloseFile(other);
    return same;
  }

  // 1 when one of the file's other names is its own backup, left by an interrupted run (the
  // backup kept, or the one its mark names): converting leaves the backup on the old file, as it
  // should, and splits nothing else.
  static std::uint64_t OwnBackupLink(const korvane::platform::OpenedInput& input,
                                     std::string_view kept) {
    if (!kept.empty() && korvane::platform::SameFileBeside(input, kept)) {
      return 1;
    }
    const std::optional<korvane::platform::BackupMark> mark = korvane::platform::MarkOf(input);
    return mark && mark->original == BaseName(input.name) && mark->backup != mark->original &&
                   korvane::platform::SameFileBeside(input, mark->backup)
               ? 1
               : 0;
  }

  // A temporary or backup that the system would not let go after a failure: said, never hidden.
  void Leftover(std::vector<Rendered>& records, const std::string& path,
                const korvane::platform::OpenedInput& input,
                const korvane::platform::Replacement& replacement) const {
    if (!replacement.leftover.empty()) {
      records.push_back(report_.RenderError(
          path, "could not remove " + ShownName(input.directory + replacement.leftover)));
    }
  }

  // The conversion pass: from the file's start through the transcoder into the temporary (or
  // nowhere, in a dry run). A system error, or an interrupt on several threads, is put in
  // `failure`.
  Stop Transcode(Worker& worker, File file, const Plan& plan,
                 korvane::platform::Replacement& replacement, std::string& failure) {
    Transcoder transcoder(plan.from, plan.to, options_.substitute);
    DosTidy tidy(options_.tidy);
    worker.tidied.clear();
    worker.tidyChanged = false;
    worker.declarationChanged = false;
    bool start = true;
    for (;;) {
      if (Stopping()) {
        failure = StopWords();
        return {};
      }
      // The declaration is rewritten in the first piece, which must hold it whole.
      const korvane::platform::ReadResult piece =
          start && plan.rewriteDeclaration ? ReadFull(file, worker.in)
                                           : korvane::platform::ReadBlock(file, worker.in);
      if (piece.error != 0) {
        failure = "cannot read: " + ErrorText(piece.error);
        return {};
      }
      if (piece.count == 0) {
        worker.substitutions = transcoder.Substitutions();
        const Stop stop = transcoder.Finish();
        if (stop.kind == StopKind::None &&
            !WriteTidied(worker, tidy, tidy.Finish(), true, replacement, failure)) {
          return {};
        }
        return stop;
      }
      std::span<const unsigned char> in(worker.in.data(), piece.count);
      const bool first = start;
      if (start) {
        in = WithoutMark(in, plan);
        start = false;
      }
      std::span<const unsigned char> out;
      const Stop stop = transcoder.Feed(in, out);
      if (stop.kind != StopKind::None) {
        return stop;
      }
      if (first && plan.rewriteDeclaration) {
        out = Declared(out, worker.declared, worker.declarationChanged);
      }
      if (!WriteTidied(worker, tidy, tidy.Feed(out), false, replacement, failure)) {
        return {};
      }
    }
  }

  // Writes converted bytes already tidied (none in a dry run); at the last, says what the tidy
  // changed. False, with the failure, when the write fails.
  bool WriteTidied(Worker& worker, const DosTidy& tidy, std::span<const unsigned char> out,
                   bool last, korvane::platform::Replacement& replacement,
                   std::string& failure) const {
    if (last) {
      worker.tidied = tidy.Changes();
      worker.tidyChanged = tidy.Changed();
    }
    if (!options_.dryRun) {
      const int error = korvane::platform::WriteReplacement(replacement, out);
      if (error != 0) {
        failure = "cannot write the converted file: " + ErrorText(error);
        return false;
      }
    }
    return true;
  }

  // For an unclear verdict, where its two pages' readings of the file's first piece differ
  // first, as words for the line ("" when they cannot be told), and in the facts.
  static std::string Difference(Worker& worker, File file, const InputVerdict& verdict,
                                ConvertFacts& facts) {
    if (verdict.runner_up < 0 || verdict.rival < 0 || verdict.rival == verdict.runner_up ||
        korvane::platform::SeekTo(file, 0) != 0) {
      return "";
    }
    const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(file, worker.in);
    if (piece.error != 0) {
      return "";
    }
    const std::optional<DifferingWords> words =
        FirstDifference(std::span(worker.in.data(), piece.count), verdict.runner_up, verdict.rival);
    if (!words) {
      return "";
    }
    const std::string first(CodepageName(verdict.runner_up));
    const std::string second(CodepageName(verdict.rival));
    facts.differ = {{first, words->first}, {second, words->second}};
    return "; they differ first at \"" + words->first + "\" (" + first + ") and \"" +
           words->second + "\" (" + second + ")";
  }

  // The repair pass: the file's chain of readings undone by the library a piece at a time
  // (exactly, or not at all: repairStatus says why not, as for the whole file at once), then
  // written as a conversion from UTF-8 is. Its memory is a few pieces, not the file: a failure
  // met after some pieces were written leaves the temporary to be abandoned, and the rest of the
  // file is still read, for the failure the whole file's repair would meet first.
  Stop Repair(Worker& worker, File file, const InputVerdict& verdict, const Plan& plan,
              korvane::platform::Replacement& replacement, korvane_status& repairStatus,
              std::string& failure) {
    constexpr std::size_t kRepairPiece = std::size_t{1} << 20;
    PieceRepair repair(std::span<const int>(verdict.chain, verdict.chain_length));
    std::vector<unsigned char> held(kRepairPiece);
    std::vector<unsigned char> repaired;
    Transcoder transcoder(kUtf8, plan.to, false);
    DosTidy tidy(options_.tidy);
    worker.tidied.clear();
    worker.tidyChanged = false;
    worker.declarationChanged = false;
    Stop stop;
    std::string writeFailure;
    bool writing = true;  // till a piece is not repaired, converted or written
    bool first = true;
    bool end = false;
    std::size_t count = 0;
    while (first || count > 0 || !end) {
      while (!end && count < held.size()) {
        const korvane::platform::ReadResult read =
            korvane::platform::ReadBlock(file, std::span(held).subspan(count));
        if (read.error != 0) {
          failure = "cannot read: " + ErrorText(read.error);
          return {};
        }
        end = read.count == 0;
        count += read.count;
      }
      const std::size_t cut = end ? count : repair.Cut(std::span(held.data(), count));
      if (cut == 0 && !end) {
        held.resize(held.size() * 2);  // no place to cut in the piece: a longer one
        continue;
      }
      std::size_t produced = 0;
      if (repair.Repair(std::span(held.data(), cut), repaired, produced) != KORVANE_OK) {
        writing = false;
      }
      for (std::size_t at = 0; writing && at < produced; at += kPieceSize) {
        const std::span<const unsigned char> in(repaired.data() + at,
                                                std::min(kPieceSize, produced - at));
        std::span<const unsigned char> out;
        stop = transcoder.Feed(first && at == 0 ? WithoutMark(in, plan) : in, out);
        if (first && at == 0 && plan.rewriteDeclaration && stop.kind == StopKind::None) {
          out = Declared(out, worker.declared, worker.declarationChanged);
        }
        writing = stop.kind == StopKind::None &&
                  WriteTidied(worker, tidy, tidy.Feed(out), false, replacement, writeFailure);
      }
      first = false;
      std::copy(held.begin() + static_cast<std::ptrdiff_t>(cut),
                held.begin() + static_cast<std::ptrdiff_t>(count), held.begin());
      count -= cut;
    }
    repairStatus = repair.Failure();
    if (repairStatus != KORVANE_OK) {
      return {};
    }
    if (!writeFailure.empty()) {
      failure = writeFailure;
      return {};
    }
    if (stop.kind != StopKind::None) {
      return stop;
    }
    stop = transcoder.Finish();
    if (stop.kind == StopKind::None &&
        !WriteTidied(worker, tidy, tidy.Finish(), true, replacement, failure)) {
      return {};
    }
    return stop;
  }

  static constexpr const char* kInterrupted = "interrupted, the file is left as it was";
  static constexpr const char* kOutputLost = "standard output lost, the file is left as it was";

  // Is the file the one standard output or standard error writes to? A run that rewrote its own
  // log would lose the lines written after the rename, and read what it writes.
  bool IsOwnOutput(const FileIdentity& identity) const {
    return std::find(ownOutput_.begin(), ownOutput_.end(), identity) != ownOutput_.end();
  }

  // Standard input to standard output: the charset decided on the first MiB, then streamed. A
  // read or write error ends it, carried to the run's one exit point.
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
      Fail(name, "cannot read: " + ErrorText(first.error));
      return;
    }
    window.resize(first.count);
    const InputVerdict verdict = VerdictOfStart(window, window.size() == kPipeWindow);
    // With nothing to do, passed through as it is, but checked: a later byte must fit what the
    // start was (the plan's source and target are then the same).
    const Plan plan = PlanFor(options_, verdict, false);
    if (plan.action == Action::Refuse) {
      Fail(name, plan.words, Outcome::Left);
      return;
    }
    Transcoder transcoder(plan.from, plan.to, options_.substitute);
    DosTidy tidy(options_.tidy);
    bool last = window.size() < kPipeWindow;
    std::span<const unsigned char> piece = WithoutMark(window, plan);
    // False once standard output is lost (the report says so at the end).
    const auto write = [this](std::span<const unsigned char> tidied) {
      const int error = options_.dryRun ? 0
                                        : korvane::platform::WriteAll(
                                              korvane::platform::StandardOutput(), tidied);
      if (error != 0) {
        report_.LoseOutput(error);
      }
      return error == 0;
    };
    bool firstPiece = true;
    for (;;) {
      std::span<const unsigned char> out;
      Stop stop = transcoder.Feed(piece, out);
      if (stop.kind == StopKind::None && last) {
        stop = transcoder.Finish();
      }
      if (firstPiece && plan.rewriteDeclaration) {
        bool changed = false;
        out = Declared(out, workers_[0]->declared, changed);
      }
      firstPiece = false;
      if (!write(tidy.Feed(out)) ||
          (stop.kind == StopKind::None && last && !write(tidy.Finish()))) {
        return;
      }
      if (stop.kind != StopKind::None) {
        Fail(name, StopText(stop, plan.from, plan.to) + ", the output ends before it");
        return;
      }
      if (last) {
        return;
      }
      const korvane::platform::ReadResult read =
          korvane::platform::ReadBlock(korvane::platform::StandardInput(), workers_[0]->in);
      if (read.error != 0) {
        Fail(name, "cannot read: " + ErrorText(read.error));
        return;
      }
      last = read.count == 0;
      piece = std::span<const unsigned char>(workers_[0]->in.data(), read.count);
    }
  }

  const Options& options_;
  Report report_;
  std::vector<std::unique_ptr<Worker>> workers_;  // each worker thread touches only its own
  korvane::platform::NamedPaths named_;
  Runner* runner_ = nullptr;  // while files are converted
  FlushBatch flushBatch_;     // the folders renames were made in, to flush (--sync=batch)
  // Files flushed to disk together (--sync=batch), 0 when each flushes itself.
  std::size_t syncBatch_ = 0;
  const korvane::platform::InterruptWatch* watch_ = nullptr;  // on several threads
  std::uint64_t size_ = 0;  // of the file in hand on the main thread, for the progress line
  // Each file done in this run, by device and inode (its converted form too), with its name.
  // (A name of the file as read is done once it holds the converted file; a name that still
  // holds the file as read keeps the old content, as another hard link or a backup does.)
  struct Done {
    std::string name;
    bool replaced = false;  // the file as read, which the rename replaced
  };
  std::map<FileIdentity, Done> done_;
  // In a dry run, how many names of a file its conversion under another name would split off.
  std::map<FileIdentity, std::uint64_t> namesSplitOff_;
  std::mutex flightMutex_;
  std::set<FileIdentity> inFlight_;
  std::atomic<bool> outputLost_{false};  // set on the main thread, read by the workers too
  std::vector<FileIdentity> ownOutput_;  // the regular files standard output and error write to
};

}  // namespace

int RunConvert(const Options& options) {
  return ConvertRun(options).Run();
}

}  // namespace korvane::cli
