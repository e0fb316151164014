// The conversion of one file, on a worker thread: its verdict and plan, the rules that leave it
// as it is, the pass into a temporary beside it, and the replace.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_pass.h"
#include "convert_plan.h"
#include "convert_records.h"
#include "file_identity.h"
#include "options.h"
#include "replace_file.h"
#include "worker.h"

namespace korvane::cli {

// What a file conversion asks of its run.
class RunControl {
 public:
  RunControl() = default;
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;
  virtual ~RunControl() = default;
  // Why the run starts no more files and abandons those in hand (a signal came, on several
  // threads, or standard output is lost), in the words a file abandoned says; empty while it
  // goes on.
  virtual std::string_view StopReason() const = 0;
};

// A file written to its temporary, to be renamed over it once its batch is flushed to disk
// (--sync=batch), with what its record then needs.
struct PendingRename {
  PendingRename() = default;
  PendingRename(const PendingRename&) = delete;
  PendingRename& operator=(const PendingRename&) = delete;
  PendingRename(PendingRename&&) = delete;
  PendingRename& operator=(PendingRename&&) = delete;
  // One a fault drops before its rename takes its temporary with it.
  ~PendingRename() {
    if (!replacement.temporary.empty()) {
      korvane::platform::AbandonReplacement(replacement);
    }
  }

  korvane::platform::Replacement replacement;
  korvane::platform::OpenedInput input;  // its file closed, its folder kept for the rename
  std::string path;
  std::string backup;  // the backup's name beside it ("" for none)
  std::string shownBackup;
  std::string done;  // the words of its line once renamed
  ConvertFacts converted;
  ConvertFacts left;
  std::uint64_t size = 0;
  bool split = false;
};

// What became of a file: its records, and the identities it had and took, for the files done.
struct FileOutcome {
  std::vector<Rendered> records;  // in the order they are told
  bool remember = false;  // done (converted or needing nothing): a second name of it is not redone
  std::optional<FileIdentity> made;
  bool renamed = false;  // the conversion took the file's name
  // Converted under one of its several names: the others still hold the old file, which is no
  // longer done.
  bool split = false;
  // The signals held since the replace, let go once its record is out.
  bool signalsHeld = false;
  // Written, to be renamed (Rename) once its batch is flushed.
  std::unique_ptr<PendingRename> pending;
};

class FileConversion {
 public:
  FileConversion(const Options& options, const ConvertRecords& records, const RunControl& control,
                 FilesInHand& files)
      : options_(options), records_(records), control_(control), files_(files) {}

  // namesSplitOff: names of the file that a dry run earlier in this run would have split off (a
  // real run's rename took them from its link count). Closes the file (and clears it) before
  // replacing it: Windows replaces no open file.
  // A fault met on the way (memory, a limit) is the file's error, its bytes kept and its
  // temporary abandoned.
  void Convert(Worker& worker, const std::string& path, korvane::platform::OpenedInput& input,
               std::uint64_t namesSplitOff, FileOutcome& outcome) const;
  // The temporary takes the file's name (the backup the file's, with -b), and the outcome the
  // file's record. The input is the file's, for the words of what is left behind.
  void Rename(PendingRename& pending, const korvane::platform::OpenedInput& input,
              FileOutcome& outcome) const;
  // A fault stopped the batch before the file's pending rename: its temporary abandoned, the
  // fault its error.
  void Abandon(FileOutcome& outcome, const std::exception& fault) const;
  // The file's pending rename not made: its temporary abandoned, `error` its line.
  void Abandon(FileOutcome& outcome, Rendered error) const;

 private:
  struct InHand;

  void Begin(Worker& worker, const std::string& path, korvane::platform::OpenedInput& input,
             std::uint64_t namesSplitOff, FileOutcome& outcome) const;
  void LeftAlone(Worker& worker, const InHand& file, FileOutcome& outcome) const;
  std::optional<Rendered> Refusal(const InHand& file) const;
  std::optional<Rendered> SplitRefusal(const InHand& file) const;
  void Replace(Worker& worker, InHand& file, FileOutcome& outcome) const;
  PassResult Pass(Worker& worker, const InHand& file, korvane::platform::Replacement& replacement,
                  korvane_status& repairStatus) const;
  std::string PassFailure(const PassResult& pass, korvane_status repairStatus) const;
  void Settle(InHand& file, korvane::platform::Replacement& replacement, const PassResult& pass,
              korvane_status repairStatus, FileOutcome& outcome) const;
  void Commit(InHand& file, korvane::platform::Replacement& replacement, const PassResult& pass,
              FileOutcome& outcome) const;
  std::string DoneWords(const InHand& file, const PassResult& pass) const;
  void Leftover(std::vector<Rendered>& records, const InHand& file,
                const korvane::platform::Replacement& replacement) const;
  void Leftover(std::vector<Rendered>& records, const std::string& path,
                const korvane::platform::OpenedInput& input,
                const korvane::platform::Replacement& replacement) const;

  const Options& options_;
  const ConvertRecords& records_;
  const RunControl& control_;
  FilesInHand& files_;
};

}  // namespace korvane::cli
