// Races made certain with the fault shim (io_fault_shim.c): steps that run a shell command, as
// another user or program would act, before or after a chosen occurrence of a call, and a chosen
// call made to fail, say linkat with EPERM for a file system without hard links.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

namespace korvane_test {

struct PauseStep {
  std::string call{};  // one call or several, comma-separated: "linkat", "openat,openat2"
  int nth = 0;         // which occurrence, from 0, counted among the calls on `path` alone
  bool after = false;  // once the call has returned, rather than before it goes on
  std::string path{};  // only calls on a path holding this text (empty: any)
  std::string run{};   // the command, run by /bin/sh in the program's working directory
};

struct FailedCall {
  std::string call{};  // as for a step
  int error = 0;       // the errno it fails with
  int nth = -1;        // which occurrence, or every one
  std::string path{};  // as for a step
};

// The environment entries of a run under the shim with these steps (at most nine) and, where its
// call is named, that fault.
inline std::vector<std::string> StagedEntries(const std::string& shim,
                                              const std::vector<PauseStep>& steps,
                                              const FailedCall& fault = {}) {
  std::vector<std::string> entries = PreloadEntries(shim);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PauseStep& step = steps[i];
    const std::string prefix = "KORVANE_PAUSE_" + std::to_string(i + 1) + "_";
    entries.push_back(prefix + "CALL=" + step.call);
    entries.push_back(prefix + "NTH=" + std::to_string(step.nth));
    entries.push_back(prefix + "WHEN=" + (step.after ? "after" : "before"));
    entries.push_back(prefix + "PATH=" + step.path);
    entries.push_back(prefix + "RUN=" + step.run);
  }
  if (!fault.call.empty()) {
    entries.push_back("KORVANE_FAULT_CALL=" + fault.call);
    entries.push_back("KORVANE_FAULT_ERRNO=" + std::to_string(fault.error));
    if (fault.nth >= 0) {
      entries.push_back("KORVANE_FAULT_NTH=" + std::to_string(fault.nth));
    }
    if (!fault.path.empty()) {
      entries.push_back("KORVANE_FAULT_PATH=" + fault.path);
    }
  }
  return entries;
}

}  // namespace korvane_test
