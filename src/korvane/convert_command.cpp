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
#include "conversion_pass.h"
#include "convert_plan.h"
#include "convert_words.h"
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

// The name's last part: what a folder entry is called.
std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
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
    // them.
    std::optional<korvane::platform::InterruptWatch> watch;
    const auto watchSignals = [this, &watch] {
      watch.emplace();
      watch_ = &*watch;
      return true;
    };
    {
      // Each job holds its file and folder open till done: one job a batch keeps few open.
      Runner runner(
          threads, [this](Job& job, std::size_t worker) { return Work(job, worker); },
          [this](JobResult& result) { Release(result); }, 1, watchSignals);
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
    const ConvertPlan plan = PlanFor(options_, verdict, true);
    if (plan.action == PlanAction::Nothing || plan.action == PlanAction::Refuse) {
      const bool nothing = plan.action == PlanAction::Nothing;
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
    korvane_status repairStatus = KORVANE_OK;
    const PassResult pass = FilePass(worker, input.file, verdict, plan, replacement, repairStatus);
    Stop stop;
    std::string failure = PassFailure(pass, repairStatus);
    if (failure.empty() && Stopping()) {
      failure = StopWords();
    }
    if (pass.end == PassEnd::Stopped && repairStatus == KORVANE_OK) {
      stop = pass.stop;
    }
    std::string done = plan.action == PlanAction::Repair
                           ? RepairedWords(verdict, plan) +
                                 (pass.declarationChanged ? ", declaration changed" : "")
                       : plan.tidyOnly
                           ? (plan.from.IsAscii() ? "ascii" : plan.words)
                           : DoneWords(plan, pass.substitutions, pass.declarationChanged);
    if (!pass.tidied.empty()) {
      done += ", " + pass.tidied;
    }
    done += SplitWords(names);
    if (backupKept) {
      done += ", kept the backup " + Shown(shownBackup) + " an interrupted run left";
    }
    if (!failure.empty()) {
      korvane::platform::AbandonReplacement(replacement);
      records.push_back(report_.RenderError(path, failure));
      Leftover(records, path, input, replacement);
      return;
    }
    if (plan.tidyOnly && stop.kind == StopKind::None && !pass.tidyChanged) {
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
    if (plan.action == PlanAction::Repair) {
      for (std::size_t i = 0; i < verdict.chain_length; ++i) {
        converted.repaired.emplace_back(CodepageName(verdict.chain[i]));
      }
    }
    converted.from = NameOf(plan.from);
    converted.to = NameOf(plan.to);
    converted.backup = backup.empty() ? "" : shownBackup;
    converted.substitutions = pass.substitutions;
    korvane::platform::CloseFile(input.file);
    input.file = File{};
    replacement.backupKept = backupKept;
    replacement.flush = ReplacementFlush(options_.sync);
    error = korvane::platform::CommitReplacement(replacement, backup);
    if (error == EEXIST && !backup.empty()) {
      records.push_back(
          LineRecord(path, "backup " + Shown(shownBackup) + " already exists, not converted",
                     Facts(ConvertAction::Left, verdict), size));
    } else if (error == korvane::platform::LabelError) {
      records.push_back(
          LineRecord(path, LabelWords(replacement), Facts(ConvertAction::Left, verdict), size));
    } else if (error == korvane::platform::ChangedError) {
      records.push_back(LineRecord(path, "changed while it was converted, not converted",
                                   Facts(ConvertAction::Left, verdict), size));
    } else if (error != 0) {
      records.push_back(Failure(path, "cannot replace it", error));
    } else {
      result.remember = true;
      result.renamed = !options_.dryRun;
      result.split = names > 1;
      records.push_back(
          LineRecord(path, options_.dryRun ? done + " (dry run)" : done, converted, size));
    }
    result.signalsHeld = true;
    Leftover(records, path, input, replacement);
  }

  // Whether the bytes of `file`, converted from the plan's source to `to` (as they are, where the
  // two are one), are the bytes of `other`.
  bool Yields(Worker& worker, File file, const ConvertPlan& plan, Encoding to, File other) const {
    if (korvane::platform::SeekTo(file, 0) != 0 || korvane::platform::SeekTo(other, 0) != 0) {
      return false;
    }
    std::vector<unsigned char> theirs(kPieceSize);
    std::span<const unsigned char> pending;
    const PassOutput matches = [&](std::span<const unsigned char> out) {
      while (!out.empty()) {
        if (pending.empty()) {
          const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(other, theirs);
          if (piece.error != 0 || piece.count == 0) {
            return 1;
          }
          pending = std::span<const unsigned char>(theirs.data(), piece.count);
        }
        const std::size_t n = std::min(out.size(), pending.size());
        if (!std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n),
                        pending.begin())) {
          return 1;
        }
        out = out.subspan(n);
        pending = pending.subspan(n);
      }
      return 0;
    };
    FileInput input(file, worker.in, false);
    if (plan.from.codepage != to.codepage) {
      PassSettings settings;
      settings.from = plan.from;
      settings.to = to;
      settings.substitute = options_.substitute;
      settings.dropMark = plan.from.IsUtf8() && !to.IsUtf8();
      if (RunPass(settings, input, matches).end != PassEnd::Done) {
        return false;
      }
    } else {
      // The two are one: the bytes as they are.
      for (;;) {
        std::span<const unsigned char> piece;
        if (input.Next(piece) != 0 || matches(piece) != 0) {
          return false;
        }
        if (piece.empty()) {
          break;
        }
      }
    }
    if (!pending.empty()) {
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
                                             const ConvertPlan& plan) const {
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
  bool HoldsTheSameText(Worker& worker, File file, const ConvertPlan& plan, File other) const {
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
    ConvertPlan asItIs;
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

  // The pass of a file converted or repaired, into the temporary (nowhere, in a dry run);
  // repairStatus says why a repair is not exact, as for the whole file at once.
  PassResult FilePass(Worker& worker, File file, const InputVerdict& verdict,
                      const ConvertPlan& plan, korvane::platform::Replacement& replacement,
                      korvane_status& repairStatus) {
    const PassOutput output = [this, &replacement](std::span<const unsigned char> bytes) {
      return options_.dryRun ? 0 : korvane::platform::WriteReplacement(replacement, bytes);
    };
    const auto abandon = [this] { return Stopping(); };
    PassSettings settings{.from = plan.from,
                          .to = plan.to,
                          .substitute = options_.substitute,
                          .dropMark = plan.dropMark,
                          .rewriteDeclaration = plan.rewriteDeclaration,
                          .tidy = options_.tidy};
    if (plan.action != PlanAction::Repair) {
      FileInput input(file, worker.in, plan.rewriteDeclaration);
      return RunPass(settings, input, output, abandon);
    }
    // Repaired, then written as a conversion from UTF-8 is.
    settings.from = kUtf8;
    settings.substitute = false;
    RepairInput input(file, std::span<const int>(verdict.chain, verdict.chain_length));
    PassResult result = RunPass(settings, input, output, abandon);
    if (result.end != PassEnd::ReadFailed && result.end != PassEnd::Abandoned) {
      // The rest is still read, for the failure the whole file's repair would meet first.
      if (const int error = input.Drain(); error != 0) {
        result.end = PassEnd::ReadFailed;
        result.error = error;
      }
    }
    repairStatus = input.Failure();
    return result;
  }

  // A pass's failure in words ("" for none): a system error, or the run stopping.
  std::string PassFailure(const PassResult& pass, korvane_status repairStatus) const {
    switch (pass.end) {
      case PassEnd::ReadFailed:
        return "cannot read: " + ErrorText(pass.error);
      case PassEnd::WriteFailed:
        // (A repair that is not exact is said instead.)
        return repairStatus != KORVANE_OK
                   ? ""
                   : "cannot write the converted file: " + ErrorText(pass.error);
      case PassEnd::Abandoned:
        return StopWords();
      case PassEnd::Done:
      case PassEnd::Stopped:
        break;
    }
    return "";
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
    const ConvertPlan plan = PlanFor(options_, verdict, false);
    if (plan.action == PlanAction::Refuse) {
      Fail(name, plan.words, Outcome::Left);
      return;
    }
    // Written up to a stop, whose words end it; a write that fails loses standard output,
    // which the report says at the end.
    const PassOutput output = [this](std::span<const unsigned char> bytes) {
      const int error =
          options_.dryRun ? 0
                          : korvane::platform::WriteAll(korvane::platform::StandardOutput(), bytes);
      if (error != 0) {
        report_.LoseOutput(error);
      }
      return error;
    };
    StreamInput input(korvane::platform::StandardInput(), window, window.size() == kPipeWindow,
                      workers_[0]->in);
    const PassResult pass = RunPass({.from = plan.from,
                                     .to = plan.to,
                                     .substitute = options_.substitute,
                                     .dropMark = plan.dropMark,
                                     .rewriteDeclaration = plan.rewriteDeclaration,
                                     .tidy = options_.tidy,
                                     .writeBeforeStop = true},
                                    input, output);
    if (pass.end == PassEnd::ReadFailed) {
      Fail(name, "cannot read: " + ErrorText(pass.error));
    } else if (pass.end == PassEnd::Stopped) {
      Fail(name, StopText(pass.stop, plan.from, plan.to) + ", the output ends before it");
    }
  }

  const Options& options_;
  Report report_;
  std::vector<std::unique_ptr<Worker>> workers_;  // each worker thread touches only its own
  korvane::platform::NamedPaths named_;
  Runner* runner_ = nullptr;  // while files are converted
  FlushBatch flushBatch_;     // the folders renames were made in, to flush (--sync=batch)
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
