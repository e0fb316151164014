// The fixture of the korvane tests that convert our sample: a scratch folder, the sample in UTF-8
// and as CP775 bytes, and runs under the fault shim, which fails a chosen call or pauses before
// one while a shell step acts as another user or program would.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sample_text.h"
#include "scratch_folder.h"

#ifdef KORVANE_FAULT_SHIM
#define NEEDS_SHIM()
#else
#define NEEDS_SHIM() GTEST_SKIP() << "the fault shim reaches only a native build"
#endif

namespace korvane_test {

class SampleFolderTest : public ScratchFolderTest {
 protected:
  const std::string text_ = SampleText(kPages[5]);
  const std::string bytes_ = *Iconv(text_, "UTF-8", "CP775");

  // The names in the folder, recursively, of temporary files the program made for itself.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const std::string& name : Listing()) {
      if (name.find(".korvane-") != std::string::npos) {
        left.push_back(name);
      }
    }
    return left;
  }

  // Options of a run interrupted, as by Ctrl-C, once a name in the folder holds `part`.
  RunOptions InterruptedOnceNamed(std::string part) const {
    RunOptions options;
    options.interrupt_when = [folder = Folder(), part = std::move(part)]() {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(part) != std::string::npos) {
          return true;
        }
      }
      return false;
    };
    return options;
  }
};

// The fixture of the tests of names beyond ASCII: the program runs in a UTF-8 locale, whatever the
// suite's own, and so Wine takes the arguments and the host's file names in UTF-8, as on any
// desktop today.
class Utf8LocaleTest : public SampleFolderTest {
 protected:
  RunResult Run(const std::vector<std::string>& args) const {
    RunOptions options;
    options.environment = {"LC_ALL=C.UTF-8"};
    return ScratchFolderTest::Run(args, options);
  }
};

// Copies of the text to at least `size` bytes, ending at a whole copy.
inline std::string Repeated(std::string_view text, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    bytes += text;
  }
  return bytes;
}

// The options with the shim preloaded (in place of their environment) and these entries added.
inline RunOptions UnderShim(const std::vector<std::string>& entries, RunOptions options = {}) {
#ifdef KORVANE_FAULT_SHIM
  options.environment = PreloadEntries(KORVANE_FAULT_SHIM);
#endif
  options.environment.insert(options.environment.end(), entries.begin(), entries.end());
  return options;
}

// Every call named (comma-separated) fails with the error.
inline RunOptions Faulting(const std::string& calls, int error, RunOptions options = {}) {
  return UnderShim({"KORVANE_FAULT_CALL=" + calls, "KORVANE_FAULT_ERRNO=" + std::to_string(error)},
                   std::move(options));
}

// The program pauses before its nth call to `call` while the shell runs `step`.
inline RunOptions PausedAt(const std::string& call, int nth, const std::string& step) {
  return UnderShim({"KORVANE_PAUSE_CALL=" + call, "KORVANE_PAUSE_NTH=" + std::to_string(nth),
                    "KORVANE_PAUSE_RUN=" + step});
}

}  // namespace korvane_test
