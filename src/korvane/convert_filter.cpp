#include "convert_filter.h"

#include <span>
#include <string>
#include <vector>

#include "conversion_pass.h"
#include "convert_plan.h"
#include "file_verdict.h"
#include "replace_file.h"
#include "standard_streams.h"
#include "worker.h"

namespace korvane::cli {
namespace {

// A pipe's charset is decided on its first MiB.
constexpr std::size_t kPipeWindow = std::size_t{1} << 20;

constexpr std::string_view kName = "standard input";

void Filter(const Options& options, Report& report, Worker& worker) {
  const korvane::platform::File in = korvane::platform::StandardInput();
  const korvane::platform::File out = korvane::platform::StandardOutput();
  if (korvane::platform::IsSameRegularFile(in, out)) {
    report.Error({"", "input is output", Outcome::Left});
    return;
  }
  std::vector<unsigned char> window(kPipeWindow);
  const korvane::platform::ReadResult first = ReadFull(in, window);
  if (first.error != 0) {
    report.Error({std::string(kName), "cannot read: " + korvane::platform::ErrorText(first.error)});
    return;
  }
  window.resize(first.count);
  const InputVerdict verdict = VerdictOfStart(window, window.size() == kPipeWindow);
  // With nothing to do, passed through as it is, but checked: a later byte must fit what the
  // start was (the plan's source and target are then the same).
  const ConvertPlan plan = PlanFor(options, verdict, false);
  if (plan.action == PlanAction::Refuse) {
    report.Error({std::string(kName), plan.words, Outcome::Left});
    return;
  }
  // Written up to a stop, whose words end it; a write that fails loses standard output, which
  // the report says at the end.
  const PassOutput output = [&options, &report, out](std::span<const unsigned char> bytes) {
    const int error = options.dryRun ? 0 : korvane::platform::WriteAll(out, bytes);
    if (error != 0) {
      report.LoseOutput(error);
    }
    return error;
  };
  StreamInput input(in, window, window.size() == kPipeWindow, worker.in);
  const PassResult pass = RunPass({.from = plan.from,
                                   .to = plan.to,
                                   .substitute = options.substitute,
                                   .dropMark = plan.dropMark,
                                   .rewriteDeclaration = plan.rewriteDeclaration,
                                   .tidy = options.tidy,
                                   .writeBeforeStop = true},
                                  input, output);
  if (pass.end == PassEnd::ReadFailed) {
    report.Error({std::string(kName), "cannot read: " + korvane::platform::ErrorText(pass.error)});
  } else if (pass.end == PassEnd::Stopped) {
    report.Error({std::string(kName),
                  StopText(pass.stop, plan.from, plan.to) + ", the output ends before it"});
  }
}

}  // namespace

void ConvertStandardInput(const Options& options, Report& report) {
  Workers workers(1);
  Worker* worker = workers.At(0);
  if (worker == nullptr) {
    report.Error({"", "out of memory"});
    return;
  }
  Filter(options, report, *worker);
}

}  // namespace korvane::cli
