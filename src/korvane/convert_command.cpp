// korvane convert: each file to the target charset, replaced safely, or standard input to
// standard output. One line per file on standard output says what was done. The main thread
// walks the paths and decides, in the order of the run, what is skipped and whether a file is
// one done before under another name; the files to convert go to the workers (convert_file.h),
// whose records come back in that order.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "beside_files.h"
#include "commands.h"
#include "convert_file.h"
#include "convert_filter.h"
#include "convert_records.h"
#include "convert_skips.h"
#include "file_identity.h"
#include "flush_batch.h"
#include "interrupt_watch.h"
#include "names_conversion.h"
#include "ordered_runner.h"
#include "path_walk.h"
#include "replace_file.h"
#include "report.h"
#include "shown_name.h"
#include "worker.h"

namespace korvane::cli {
namespace {

using korvane::platform::OpenedInput;
using korvane::platform::TreeEntry;

constexpr std::string_view kInterrupted = "interrupted, the file is left as it was";
constexpr std::string_view kOutputLost = "standard output lost, the file is left as it was";

// One entry of the run in the order it is reported: a record made on the main thread (a name
// skipped, an error), or a file to convert, opened and checked there.
struct Job {
  Rendered record;
  bool convert = false;
  std::string path;
  OpenedInput input;
  std::uint64_t namesSplitOff = 0;  // see FileConversion::Convert
};

// A job's records, and for a file the identity it had and what became of it.
struct JobResult {
  FileOutcome file;
  bool convert = false;
  std::string path;
  FileIdentity old{};
};

class ConvertRun final : public RunControl {
 public:
  explicit ConvertRun(const Options& options)
      : options_(options),
        report_(options, true),
        records_(options_, report_),
        conversion_(options_, records_, *this, files_) {}

  int Run() {
    if (options_.paths.size() == 1 && options_.paths.front() == "-") {
      ConvertStandardInput(options_, report_);
      return report_.Finish();
    }
    const unsigned threads =
        korvane::platform::InterruptWatch::Supported() ? ThreadsOf(options_) : 1;
    // On several threads the signals raise the watch's flag (on whichever thread they reach),
    // made before the first thread; on one, the handler of the replacement in progress takes
    // them, until a batch of files is flushed together: a thread then holds many temporaries,
    // which no handler could remove, and the watch is made first.
    std::optional<korvane::platform::InterruptWatch> watch;
    if (options_.sync == SyncMode::Batch && !options_.dryRun &&
        korvane::platform::FileSystemFlushSupported() &&
        korvane::platform::InterruptWatch::Supported()) {
      syncBatch_ = FilesFlushedTogether(threads);
    }
    if (syncBatch_ < kFlushedTogetherFrom) {
      syncBatch_ = 0;
    }
    Files(threads, [this, &watch] {
      if (!watch) {
        watch.emplace();
        watch_ = &*watch;
      }
      return true;
    });
    std::vector<Rendered> flushed;
    FlushFailed(flushBatch_, flushed);
    for (const Rendered& record : flushed) {
      Emit(record);
    }
    if (options_.names && StopReason().empty() && !faulted_) {
      NamesConversion(options_, records_, *this, [this](const Rendered& record) {
        Emit(record);
      }).Run();
    }
    const int status = report_.Finish();
    if (watch) {
      watch->EndIfInterrupted();
    }
    return status;
  }

  // A signal came (on several threads), or standard output is lost, so a file done could not be
  // told.
  std::string_view StopReason() const override {
    if (watch_ != nullptr && watch_->Interrupted()) {
      return kInterrupted;
    }
    return outputLost_.load(std::memory_order_relaxed) ? kOutputLost : "";
  }

 private:
  using Runner = OrderedRunner<Job, JobResult>;

  bool Stopping() const { return !StopReason().empty(); }

  // The contents of the files, on the threads.
  void Files(unsigned threads, const std::function<bool()>& beforeThreads) {
    Workers workers(threads);
    // Each job holds its file and folder open till done: one job a batch keeps few open, unless
    // a batch's files are flushed to disk together (FilesFlushedTogether counts them).
    Runner::BatchSteps steps;
    if (syncBatch_ > 0) {
      steps.begin = [&workers, &beforeThreads](std::size_t jobs, std::size_t worker) {
        Worker* own = workers.At(worker);
        if (own == nullptr) {
          return false;
        }
        own->flushTogether = jobs >= kFlushedTogetherFrom;
        if (own->flushTogether) {
          beforeThreads();  // the watch, made here on one thread (between files)
        }
        return own->flushTogether;
      };
      steps.settle = [this](std::vector<JobResult>& results, std::size_t) {
        try {
          Settle(results);
        } catch (const std::exception& fault) {
          for (JobResult& result : results) {
            conversion_.Abandon(result.file, fault);
          }
        }
      };
      steps.perThread = kBatchesInFlight;
    }
    Runner runner(
        threads,
        [this, &workers](Job& job, std::size_t worker) {
          try {
            return Work(job, workers, worker);
          } catch (const std::exception& fault) {  // the job's error, on its thread
            korvane::platform::CloseInput(job.input);
            JobResult result;
            result.file.records.push_back(
                records_.Error(job.path, FaultWords(fault) + ", not converted"));
            return result;
          }
        },
        [this](JobResult& result) { Release(result); }, syncBatch_ > 0 ? syncBatch_ : 1,
        beforeThreads, std::move(steps));
    runner_ = &runner;
    try {
      WalkPaths(
          options_.paths, options_.recursive, named_,
          {.stopping = [this] { return Stopping(); },
           .entry = [this](const TreeEntry& entry, bool met) { Entry(entry, met); },
           .error = [this](const std::string& path, const std::string& why) { Fail(path, why); },
           .standardInput = [] {},
           .beforeWalk = [&runner] { runner.Drain(); }});
    } catch (const std::exception& fault) {
      // The walk's own fault, outside any file: the run's error; the files in hand still end.
      faulted_ = true;
      report_.Error(ErrorRecord{.path = "", .message = FaultWords(fault)});
    }
    runner.Finish();
    runner_ = nullptr;
  }

  // Sends a record out; false when it could not be told, standard output being lost, which
  // stops the run.
  bool Emit(const Rendered& record) {
    if (report_.Emit(record)) {
      return true;
    }
    outputLost_.store(true, std::memory_order_relaxed);
    return false;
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

  // A name left with a line on standard output, not read for converting.
  void Tell(const std::string& path, std::string reason, Outcome outcome, bool doneBefore = false) {
    Send(records_.Skipped(path, std::move(reason), outcome, size_, doneBefore));
  }

  void Fail(const std::string& path, const std::string& why) { Send(records_.Error(path, why)); }

  void FlushFailed(FlushBatch& batch, std::vector<Rendered>& records) const {
    std::vector<ErrorRecord> failures;
    batch.Flush(failures);
    for (const ErrorRecord& failure : failures) {
      records.push_back(records_.Render(failure));
    }
  }

  // An entry named (a file, or anything but a folder) or met in a walk.
  void Entry(const TreeEntry& entry, bool met) {
    if (met && entry.kind == korvane::platform::EntryKind::Other) {
      Tell(entry.path, "not a regular file", Outcome::Left);
      return;
    }
    OpenedInput input = korvane::platform::OpenEntry(entry);
    Opened(entry, input);
  }

  void Opened(const TreeEntry& entry, OpenedInput& input) {
    const std::string& path = entry.path;
    size_ = input.stamp.size;
    using korvane::platform::InputKind;
    if (input.kind == InputKind::Missing) {
      Fail(path, korvane::platform::ErrorText(input.error));
      return;
    }
    if (input.kind == InputKind::Directory) {
      return;  // a link met in a walk that now leads to a folder: walks never follow those
    }
    if (const std::string_view words = NotRegularReason(input.kind); !words.empty()) {
      Tell(path, std::string(words), Outcome::Left);
      return;
    }
    const FileIdentity identity = IdentityOf(input.stamp);
    if (files_.InFlight(identity)) {
      // A second name of a file still being converted: its outcome decides this one's, and its
      // rename changed this name's link count.
      runner_->Drain();
      korvane::platform::Restamp(input);
    }
    if (Stopping()) {
      korvane::platform::CloseInput(input);
    } else if (const std::optional<SkippedName> skip = skips_.Skip(entry, input, identity)) {
      Tell(path, skip->reason, skip->outcome, skip->doneBefore);
      korvane::platform::CloseInput(input);
    } else {
      files_.Claim(identity);
      Job job;
      job.convert = true;
      job.path = path;
      job.input = input;
      job.namesSplitOff = files_.NamesSplitOff(identity);
      runner_->Submit(std::move(job));
    }
  }

  JobResult Work(Job& job, Workers& workers, std::size_t workerIndex) {
    JobResult result;
    if (!job.convert) {
      result.file.records.push_back(std::move(job.record));
      return result;
    }
    result.convert = true;
    result.path = job.path;
    result.old = IdentityOf(job.input.stamp);
    Worker* worker = workers.At(workerIndex);
    if (worker == nullptr) {
      result.file.records.push_back(records_.Error(job.path, "out of memory"));
    } else if (!Stopping()) {  // else not begun: nothing to say
      conversion_.Convert(*worker, job.path, job.input, job.namesSplitOff, result.file);
    }
    HoldFolder(job.input, result.file);
    korvane::platform::CloseInput(job.input);
    // On several threads the watch takes the signals, and the worker lets go at once.
    if (result.file.signalsHeld && watch_ != nullptr) {
      korvane::platform::ReleaseSignals();
      result.file.signalsHeld = false;
    }
    return result;
  }

  // --sync=batch: the batch's files written, each closed, one flush of their file system for them
  // all, and only then their renames; a failed flush, or a stop, renames none of those left. (A
  // batch of a few files flushes each instead, as a flush of the whole file system also waits
  // for every other program's writes to it.)
  void Settle(std::vector<JobResult>& results) {
    std::vector<FileOutcome*> due;
    std::vector<WrittenFile> written;
    for (JobResult& result : results) {
      if (result.file.pending) {
        due.push_back(&result.file);
        written.push_back({&result.file.pending->replacement, result.file.pending->input.folder});
      }
    }
    const std::vector<int> errors = FlushWritten(written, [this] { return Stopping(); });
    for (std::size_t i = 0; i < due.size(); ++i) {
      FileOutcome& file = *due[i];
      PendingRename& pending = *file.pending;
      if (const std::string_view stop = StopReason(); !stop.empty() || errors[i] != 0) {
        conversion_.Abandon(
            file, !stop.empty()
                      ? records_.Error(pending.path, std::string(stop))
                      : records_.SystemError(pending.path, "cannot replace it", errors[i]));
        continue;
      }
      conversion_.Rename(pending, pending.input, file);
      HoldFolder(pending.input, file);
      korvane::platform::CloseInput(pending.input);
      if (file.signalsHeld) {
        korvane::platform::ReleaseSignals();  // the watch takes the signals
        file.signalsHeld = false;
      }
      file.pending.reset();
    }
  }

  // --sync=batch: the folder of a file renamed is held for one flush of its renames.
  void HoldFolder(OpenedInput& input, FileOutcome& file) {
    if (file.renamed && options_.sync == SyncMode::Batch &&
        input.folder.native != korvane::platform::File{}.native) {
      std::vector<ErrorRecord> failures;
      flushBatch_.Hold(input.folder, ShownBeside(input, ""), failures);
      for (const ErrorRecord& failure : failures) {
        file.records.push_back(records_.Render(failure));
      }
    }
  }

  // On the main thread, in the order of the run.
  void Release(JobResult& result) {
    const FileOutcome& file = result.file;
    bool told = true;
    for (const Rendered& record : file.records) {
      told = Emit(record) && told;
    }
    if (!told && file.renamed) {
      report_.NoteUntold(result.path);  // a file renamed is named at the end instead
    }
    if (file.signalsHeld) {
      korvane::platform::ReleaseSignals();
    }
    if (!result.convert) {
      return;
    }
    // A dry run counts the names a conversion would split off (with -b the backup would have
    // taken the name's place on the old file).
    files_.Finished({.old = result.old,
                     .made = file.made,
                     .path = result.path,
                     .remember = file.remember,
                     .split = file.split,
                     .renamed = file.renamed},
                    options_.dryRun && options_.backupSuffix.empty());
  }

  const Options& options_;
  Report report_;
  ConvertRecords records_;
  FilesInHand files_;
  FileConversion conversion_;
  korvane::platform::NamedPaths named_;
  Runner* runner_ = nullptr;  // while files are converted
  FlushBatch flushBatch_;     // the folders renames were made in, to flush (--sync=batch)
  // Files flushed to disk together (--sync=batch), 0 when each flushes itself.
  std::size_t syncBatch_ = 0;
  const korvane::platform::InterruptWatch* watch_ = nullptr;  // on several threads
  std::uint64_t size_ = 0;  // of the file in hand on the main thread, for the progress line
  std::atomic<bool> outputLost_{false};  // set on the main thread, read by the workers too
  bool faulted_ = false;                 // the walk met a fault: the run goes no further
  SkipRules skips_{options_, records_, files_};
};

}  // namespace

int RunConvert(const Options& options) {
  return ConvertRun(options).Run();
}

}  // namespace korvane::cli
