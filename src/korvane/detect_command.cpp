// korvane detect: one line per file, PATH TAB VERDICT TAB DETAIL, or one JSON object per line.
// Files are read and decided on several threads and reported in walk order.
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commands.h"
#include "file_identity.h"
#include "file_verdict.h"
#include "interrupt_watch.h"
#include "ordered_runner.h"
#include "path_walk.h"
#include "records.h"
#include "replace_file.h"
#include "report.h"
#include "standard_streams.h"
#include "tree_walk.h"
#include "verdict_words.h"
#include "worker.h"

namespace korvane::cli {
namespace {

using korvane::platform::File;

// The verdicts that decide nothing: the run ends with status 1 when one of them is given.
constexpr std::array<int, 4> kUndecided = {KORVANE_VERDICT_UNCLEAR, KORVANE_VERDICT_TOO_SHORT,
                                           KORVANE_VERDICT_TOO_FEW_LETTERS,
                                           KORVANE_VERDICT_NO_LETTERS};

constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kLinkOwner = "link owned by another user than its target";
constexpr std::string_view kOutside = "link to a file outside the folder";
constexpr std::string_view kOwnOutput = "the run's own output";

Outcome OutcomeOf(const InputVerdict& verdict) {
  for (const int kind : kUndecided) {
    if (verdict.kind == kind) {
      return Outcome::Left;
    }
  }
  return Outcome::Done;
}

// One entry of the run, in the order it is reported. The main thread finds what the command line
// names and walks the folders (holding each); the worker opens each file through its folder.
struct Job {
  enum class Kind { Open, Opened, Skip, Error } kind = Kind::Open;
  std::string path;
  korvane::platform::TreeEntry entry;
  File file;
  bool closeFile = true;
  std::uint64_t size = 0;
  std::string error;

  static Job Named(Kind kind, std::string path, std::string error = {}) {
    Job job;
    job.kind = kind;
    job.path = std::move(path);
    job.error = std::move(error);
    return job;
  }
  static Job ToOpen(const korvane::platform::TreeEntry& entry) {
    Job job = Named(Kind::Open, entry.path);
    job.entry = entry;
    return job;
  }
  static Job OpenedAlready(std::string path, File file, bool closeFile, std::uint64_t size) {
    Job job = Named(Kind::Opened, std::move(path));
    job.file = file;
    job.closeFile = closeFile;
    job.size = size;
    return job;
  }
};

// Files handed to a worker at a time.
constexpr std::size_t kBatch = 32;

class DetectRun {
 public:
  explicit DetectRun(const Options& options)
      : options_(options), report_(options, false), workers_(ThreadsOf(options)) {}

  int Run() {
    // On several threads Ctrl-C stops the run after the files in hand, whose lines are all
    // written; made before the first thread.
    std::optional<korvane::platform::InterruptWatch> watch;
    const auto watchSignals = [this, &watch] {
      if (korvane::platform::InterruptWatch::Supported()) {
        watch.emplace();
        watch_ = &*watch;
      }
      return true;
    };
    {
      // Standard output lost stops the run as a signal does: no line could tell of more files.
      OrderedRunner<Job, Rendered> runner(
          workers_.Count(),
          [this](Job& job, std::size_t worker) {
            try {
              return Work(job, worker);
            } catch (const std::exception& fault) {  // the file's error, on its thread
              return Error(job.path, FaultWords(fault));
            }
          },
          [this](const Rendered& record) {
            if (!report_.Emit(record)) {
              outputLost_.store(true, std::memory_order_relaxed);
            }
          },
          kBatch, watchSignals);
      WalkPaths(options_.paths, options_.recursive, named_,
                {.stopping = [this] { return Stopping(); },
                 .entry =
                     [&runner](const korvane::platform::TreeEntry& entry, bool /*met*/) {
                       runner.Submit(entry.kind == korvane::platform::EntryKind::Other
                                         ? Job::Named(Job::Kind::Skip, entry.path)
                                         : Job::ToOpen(entry));
                     },
                 .error =
                     [&runner](const std::string& path, const std::string& why) {
                       runner.Submit(Job::Named(Job::Kind::Error, path, why));
                     },
                 .standardInput =
                     [&runner] {
                       runner.Submit(
                           Job::OpenedAlready("-", korvane::platform::StandardInput(), false, 0));
                     }});
      runner.Finish();
    }
    const int status = report_.Finish();
    if (watch) {
      watch->EndIfInterrupted();
    }
    return status;
  }

 private:
  using Runner = OrderedRunner<Job, Rendered>;

  bool Stopping() const {
    return (watch_ != nullptr && watch_->Interrupted()) ||
           outputLost_.load(std::memory_order_relaxed);
  }

  Rendered Work(Job& job, std::size_t worker) {
    if (Stopping() && job.kind == Job::Kind::Open) {
      Rendered nothing;  // not begun: nothing to say
      nothing.counted = false;
      return nothing;
    }
    switch (job.kind) {
      case Job::Kind::Error:
        return Error(job.path, job.error);
      case Job::Kind::Skip:
        return Skipped(job.path, kNotRegular);
      case Job::Kind::Open:
        if (std::optional<Rendered> unread = Open(job)) {
          return std::move(*unread);
        }
        break;
      case Job::Kind::Opened:
        break;
    }
    Worker* own = workers_.At(worker);
    if (own == nullptr) {
      if (job.closeFile) {
        korvane::platform::CloseFile(job.file);
      }
      return Error(job.path, "out of memory");
    }
    DetectedFile record{.path = job.path, .size = job.size, .verdict = {}};
    const int error =
        VerdictOfInput(job.file, options_.quick, own->detector.get(), own->in, record.verdict);
    if (job.closeFile) {
      korvane::platform::CloseFile(job.file);
    }
    if (error != 0) {
      return Error(job.path, korvane::platform::ErrorText(error));
    }
    record.outcome = OutcomeOf(record.verdict);
    return report_.Render(record);
  }

  // Opens the job's file through its folder; the record of one that is not read.
  std::optional<Rendered> Open(Job& job) {
    korvane::platform::OpenedInput input =
        korvane::platform::OpenEntry(job.entry, korvane::platform::InputUse::Read);
    job.entry = {};  // its folder let go as soon as it is not needed
    using korvane::platform::InputKind;
    switch (input.kind) {
      case InputKind::Missing:
        return Error(job.path, korvane::platform::ErrorText(input.error));
      case InputKind::Directory:
        return Error(job.path, "is a directory (-r walks it)");
      case InputKind::Other:
        return Skipped(job.path, kNotRegular);
      case InputKind::LinkOwnerDiffers:
        return Skipped(job.path, kLinkOwner);
      case InputKind::OutsideFolder:
        return Skipped(job.path, kOutside);
      case InputKind::Regular:
        break;
    }
    job.file = input.file;
    job.size = input.stamp.size;
    if (ownOutputs_.Holds(IdentityOf(input.stamp))) {
      korvane::platform::CloseFile(job.file);
      return Skipped(job.path, kOwnOutput);
    }
    return std::nullopt;
  }

  Rendered Error(const std::string& path, std::string why) const {
    return report_.Render(ErrorRecord{.path = path, .message = std::move(why)});
  }

  // A name listed but not read.
  Rendered Skipped(const std::string& path, std::string_view why) const {
    return report_.Render(SkippedName{.path = path, .reason = std::string(why)});
  }

  const Options& options_;
  Report report_;
  korvane::platform::NamedPaths named_;
  Workers workers_;
  OwnOutputs ownOutputs_;
  const korvane::platform::InterruptWatch* watch_ = nullptr;  // on several threads
  std::atomic<bool> outputLost_{false};  // set on the main thread, read by the workers too
};

}  // namespace

int RunDetect(const Options& options) {
  return DetectRun(options).Run();
}

}  // namespace korvane::cli
