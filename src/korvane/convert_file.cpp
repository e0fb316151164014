#include "convert_file.h"

#include <cerrno>
#include <memory>
#include <span>
#include <utility>

#include "beside_files.h"
#include "charset_names.h"
#include "convert_words.h"
#include "flush_batch.h"
#include "reading_difference.h"
#include "shown_name.h"

namespace korvane::cli {
namespace {

using korvane::platform::ErrorText;
using korvane::platform::File;

// For an unclear verdict, where its two pages' readings of the file's first piece differ
// first, as words for the line ("" when they cannot be told), and in the facts.
std::string Difference(Worker& worker, File file, const InputVerdict& verdict,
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
  return DifferenceWords(*words, first, second);
}

}  // namespace

// The file in hand, as its conversion learns it.
struct FileConversion::InHand {
  InHand(const std::string& shownPath, korvane::platform::OpenedInput& opened)
      : path(shownPath), input(opened), size(opened.stamp.size) {}

  const std::string& path;
  korvane::platform::OpenedInput& input;
  std::uint64_t size = 0;
  InputVerdict verdict;
  ConvertPlan plan;
  std::string backup;  // the backup's name beside the file ("" for none)
  std::string shownBackup;
  bool backupKept = false;   // an interrupted run's backup there holds the original
  std::uint64_t names = 1;   // the names the rename splits the file from, itself included
  bool renameLater = false;  // its batch is flushed to disk before its rename

  Rendered Line(const FileConversion& run, const std::string& words, ConvertAction action) const {
    return run.records_.File(path, words, run.records_.Facts(action, verdict), size);
  }
};

void FileConversion::Begin(Worker& worker, const std::string& path,
                           korvane::platform::OpenedInput& input, std::uint64_t namesSplitOff,
                           FileOutcome& outcome) const {
  InHand file(path, input);
  if (const int error =
          VerdictOfInput(input.file, false, worker.detector.get(), worker.in, file.verdict);
      error != 0) {
    outcome.records.push_back(records_.SystemError(path, "cannot read", error));
    return;
  }
  file.plan = PlanFor(options_, file.verdict, true);
  if (file.plan.action == PlanAction::Nothing || file.plan.action == PlanAction::Refuse) {
    LeftAlone(worker, file, outcome);
    return;
  }
  if (const std::optional<std::string> original =
          BackupByContent(worker, input, file.plan, options_.substitute)) {
    outcome.records.push_back(records_.Skipped(path, "a backup of " + records_.Shown(*original),
                                               Outcome::Done, file.size));
    return;
  }
  file.backup = options_.backupSuffix.empty() ? "" : input.name + options_.backupSuffix;
  file.shownBackup = input.directory + file.backup;
  // A backup there that holds the original (an interrupted run's) is kept; any other stays.
  file.backupKept = !file.backup.empty() &&
                    korvane::platform::NameExistsBeside(input, file.backup) &&
                    HoldsTheOriginal(worker, input, BaseName(file.backup));
  if (std::optional<Rendered> refusal = Refusal(file)) {
    outcome.records.push_back(std::move(*refusal));
    return;
  }
  // The rename gives this name a new file; the file's other names keep the old one.
  const std::uint64_t allNames = korvane::platform::NamesOf(input);
  const std::uint64_t ownBackup =
      OwnBackupLink(input, file.backupKept ? BaseName(file.backup) : "");
  file.names = allNames > namesSplitOff + ownBackup ? allNames - namesSplitOff - ownBackup : 1;
  // A file only tidied may need nothing: it is known once read.
  if (!file.plan.tidyOnly) {
    if (std::optional<Rendered> refusal = SplitRefusal(file)) {
      outcome.records.push_back(std::move(*refusal));
      return;
    }
  }
  Replace(worker, file, outcome);
}

// Nothing to do, or nothing to be done: the plan's words, with where an unclear verdict's
// readings differ.
void FileConversion::LeftAlone(Worker& worker, const InHand& file, FileOutcome& outcome) const {
  const bool nothing = file.plan.action == PlanAction::Nothing;
  ConvertFacts facts =
      records_.Facts(nothing ? ConvertAction::Unchanged : ConvertAction::Left, file.verdict);
  std::string words = file.plan.words;
  if (file.verdict.kind == KORVANE_VERDICT_UNCLEAR && !facts.verdict.empty()) {
    words += Difference(worker, file.input.file, file.verdict, facts);
  }
  outcome.records.push_back(records_.File(file.path, words, facts, file.size));
  outcome.remember = nothing;
}

// What refuses the file before anything is made for it.
std::optional<Rendered> FileConversion::Refusal(const InHand& file) const {
  if (!file.backup.empty() && !file.backupKept &&
      korvane::platform::NameExistsBeside(file.input, file.backup)) {
    return file.Line(
        *this, "backup " + records_.Shown(file.shownBackup) + " already exists, not converted",
        ConvertAction::Left);
  }
  if (!korvane::platform::MayRewrite(file.input)) {
    return file.Line(*this, "another user's file you may not write, not converted",
                     ConvertAction::Left);
  }
  if (const std::string why =
          ObstacleWords(korvane::platform::ReplaceObstacle(file.input, file.backup),
                        records_.Shown(file.shownBackup));
      !why.empty()) {
    return file.Line(*this, why, ConvertAction::Left);
  }
  return std::nullopt;
}

// A file of several names is converted under one only with --split-links.
std::optional<Rendered> FileConversion::SplitRefusal(const InHand& file) const {
  if (file.names <= 1 || options_.splitLinks) {
    return std::nullopt;
  }
  return file.Line(
      *this,
      "has " + std::to_string(file.names) + " names; converting would split them; not converted",
      ConvertAction::Left);
}

// The temporary beside the file, the pass into it, and what follows.
void FileConversion::Replace(Worker& worker, InHand& file, FileOutcome& outcome) const {
  std::vector<Rendered>& records = outcome.records;
  if (const int error = korvane::platform::SeekTo(file.input.file, 0); error != 0) {
    records.push_back(records_.SystemError(file.path, "cannot read", error));
    return;
  }
  korvane::platform::Replacement replacement;
  const int error =
      korvane::platform::BeginReplacement(file.input, file.path, options_.dryRun, replacement);
  if (error == korvane::platform::LabelError) {
    records.push_back(file.Line(*this, LabelWords(replacement), ConvertAction::Left));
    return;
  }
  if (error != 0) {
    Leftover(records, file, replacement);
    records.push_back(
        records_.SystemError(file.path, "cannot create a temporary file beside it", error));
    return;
  }
  try {
    if (!options_.dryRun) {
      outcome.made = IdentityOf(replacement.made);
      files_.Claim(*outcome.made);
    }
    korvane_status repairStatus = KORVANE_OK;
    const PassResult pass = Pass(worker, file, replacement, repairStatus);
    file.renameLater = worker.flushTogether && !options_.dryRun;
    Settle(file, replacement, pass, repairStatus, outcome);
  } catch (...) {
    // The file keeps its bytes: the fault goes on to the job's end, which tells it.
    if (!replacement.temporary.empty()) {
      korvane::platform::AbandonReplacement(replacement);
    }
    throw;
  }
}

// The pass of a file converted or repaired, into the temporary (nowhere, in a dry run);
// repairStatus says why a repair is not exact, as for the whole file at once.
PassResult FileConversion::Pass(Worker& worker, const InHand& file,
                                korvane::platform::Replacement& replacement,
                                korvane_status& repairStatus) const {
  const PassOutput output = [this, &replacement](std::span<const unsigned char> bytes) {
    return options_.dryRun ? 0 : korvane::platform::WriteReplacement(replacement, bytes);
  };
  const auto abandon = [this] { return !control_.StopReason().empty(); };
  const ConvertPlan& plan = file.plan;
  PassSettings settings{.from = plan.from,
                        .to = plan.to,
                        .substitute = options_.substitute,
                        .dropMark = plan.dropMark,
                        .rewriteDeclaration = plan.rewriteDeclaration,
                        .tidy = options_.tidy};
  if (plan.action != PlanAction::Repair) {
    FileInput input(file.input.file, worker.in, plan.rewriteDeclaration);
    return RunPass(settings, input, output, abandon);
  }
  // Repaired, then written as a conversion from UTF-8 is.
  settings.from = kUtf8;
  settings.substitute = false;
  RepairInput input(file.input.file,
                    std::span<const int>(file.verdict.chain, file.verdict.chain_length));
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
std::string FileConversion::PassFailure(const PassResult& pass, korvane_status repairStatus) const {
  switch (pass.end) {
    case PassEnd::ReadFailed:
      return "cannot read: " + ErrorText(pass.error);
    case PassEnd::WriteFailed:
      // (A repair that is not exact is said instead.)
      if (repairStatus == KORVANE_OK) {
        return "cannot write the converted file: " + ErrorText(pass.error);
      }
      break;
    case PassEnd::Abandoned:
    case PassEnd::Done:
    case PassEnd::Stopped:
      break;
  }
  return std::string(control_.StopReason());
}

// After the pass: the temporary abandoned, with the reason, or made the file.
void FileConversion::Settle(InHand& file, korvane::platform::Replacement& replacement,
                            const PassResult& pass, korvane_status repairStatus,
                            FileOutcome& outcome) const {
  std::vector<Rendered>& records = outcome.records;
  const bool stopped = pass.end == PassEnd::Stopped && repairStatus == KORVANE_OK;
  if (const std::string failure = PassFailure(pass, repairStatus); !failure.empty()) {
    korvane::platform::AbandonReplacement(replacement);
    records.push_back(records_.Error(file.path, failure));
    Leftover(records, file, replacement);
    return;
  }
  if (file.plan.tidyOnly && !stopped && !pass.tidyChanged) {
    // Nothing to tidy: the file stays as it is, not rewritten.
    korvane::platform::AbandonReplacement(replacement);
    Leftover(records, file, replacement);
    records.push_back(file.Line(*this, file.plan.words, ConvertAction::Unchanged));
    outcome.remember = true;
    return;
  }
  if (repairStatus == KORVANE_OK && !stopped && file.plan.tidyOnly) {
    if (std::optional<Rendered> refusal = SplitRefusal(file)) {
      records.push_back(std::move(*refusal));
      korvane::platform::AbandonReplacement(replacement);
      Leftover(records, file, replacement);
      return;
    }
  }
  if (repairStatus != KORVANE_OK || stopped) {
    korvane::platform::AbandonReplacement(replacement);
    Leftover(records, file, replacement);
    const std::string why =
        repairStatus != KORVANE_OK
            ? NotRepairedWords(file.verdict, repairStatus)
            : StopText(pass.stop, file.plan.from, file.plan.to) + ", not converted";
    records.push_back(file.Line(*this, why, ConvertAction::Left));
    return;
  }
  Commit(file, replacement, pass, outcome);
}

// The words of a conversion done.
std::string FileConversion::DoneWords(const InHand& file, const PassResult& pass) const {
  const ConvertPlan& plan = file.plan;
  std::string done = plan.action == PlanAction::Repair
                         ? RepairedWords(file.verdict, plan) +
                               (pass.declarationChanged ? ", declaration changed" : "")
                     : plan.tidyOnly
                         ? (plan.from.IsAscii() ? "ascii" : plan.words)
                         : cli::DoneWords(plan, pass.substitutions, pass.declarationChanged);
  if (!pass.tidied.empty()) {
    done += ", " + pass.tidied;
  }
  done += SplitWords(file.names);
  if (file.backupKept) {
    done += ", kept the backup " + records_.Shown(file.shownBackup) + " an interrupted run left";
  }
  return options_.dryRun ? done + " (dry run)" : done;
}

// The temporary takes the file's name (the backup the file's, with -b).
void FileConversion::Commit(InHand& file, korvane::platform::Replacement& replacement,
                            const PassResult& pass, FileOutcome& outcome) const {
  ConvertFacts converted = records_.Facts(ConvertAction::Converted, file.verdict);
  if (file.plan.action == PlanAction::Repair) {
    for (std::size_t i = 0; i < file.verdict.chain_length; ++i) {
      converted.repaired.emplace_back(CodepageName(file.verdict.chain[i]));
    }
  }
  converted.from = NameOf(file.plan.from);
  converted.to = NameOf(file.plan.to);
  converted.backup = file.backup.empty() ? "" : file.shownBackup;
  converted.substitutions = pass.substitutions;
  // All that may fail for memory is done before the temporary changes hands.
  auto pending = std::make_unique<PendingRename>();
  pending->path = file.path;
  pending->backup = file.backup;
  pending->shownBackup = file.shownBackup;
  pending->done = DoneWords(file, pass);
  pending->converted = std::move(converted);
  pending->left = records_.Facts(ConvertAction::Left, file.verdict);
  pending->size = file.size;
  pending->split = file.names > 1;
  korvane::platform::CloseFile(file.input.file);
  file.input.file = File{};
  replacement.backupKept = file.backupKept;
  replacement.flush = ReplacementFlush(options_.sync);
  pending->replacement = std::move(replacement);
  replacement = {};  // the pending rename's now: nothing for Replace's fault step to abandon
  if (file.renameLater) {
    // Its folder goes with it (the input left empty).
    std::swap(pending->input, file.input);
    outcome.pending = std::move(pending);
    return;
  }
  try {
    Rename(*pending, file.input, outcome);
  } catch (...) {
    if (!pending->replacement.temporary.empty()) {
      korvane::platform::AbandonReplacement(pending->replacement);
    }
    throw;
  }
}

void FileConversion::Rename(PendingRename& pending, const korvane::platform::OpenedInput& input,
                            FileOutcome& outcome) const {
  std::vector<Rendered>& records = outcome.records;
  const auto line = [&](const std::string& words) {
    return records_.File(pending.path, words, pending.left, pending.size);
  };
  const int error = korvane::platform::CommitReplacement(pending.replacement, pending.backup);
  // Renamed or removed: nothing is left to abandon. The signals held are let go by the caller,
  // even past a fault.
  pending.replacement.temporary.clear();
  outcome.signalsHeld = true;
  if (error == EEXIST && !pending.backup.empty()) {
    records.push_back(
        line("backup " + records_.Shown(pending.shownBackup) + " already exists, not converted"));
  } else if (error == korvane::platform::LabelError) {
    records.push_back(line(LabelWords(pending.replacement)));
  } else if (error == korvane::platform::ChangedError) {
    records.push_back(line("changed while it was converted, not converted"));
  } else if (error != 0) {
    records.push_back(records_.SystemError(pending.path, "cannot replace it", error));
  } else {
    outcome.remember = true;
    outcome.renamed = !options_.dryRun;
    outcome.split = pending.split;
    records.push_back(records_.File(pending.path, pending.done, pending.converted, pending.size));
  }
  Leftover(records, pending.path, input, pending.replacement);
}

// Said as for a pending rename (convert_faults.cpp).
void FileConversion::Leftover(std::vector<Rendered>& records, const InHand& file,
                              const korvane::platform::Replacement& replacement) const {
  Leftover(records, file.path, file.input, replacement);
}

}  // namespace korvane::cli
