// korvane detect: one line per file, PATH TAB VERDICT TAB DETAIL, or one JSON object per line.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "console_output.h"
#include "file_verdict.h"
#include "json_output.h"
#include "progress.h"
#include "replace_file.h"
#include "tree_walk.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

using DetectorPointer = std::unique_ptr<korvane_detector, decltype(&korvane_detector_free)>;

class DetectRun {
 public:
  explicit DetectRun(const Options& options)
      : options_(options),
        detector_(CreateDetector(), &korvane_detector_free),
        buffer_(kPieceSize) {}

  int Run() {
    if (!detector_) {
      WriteMessage("korvane: out of memory\n");
      return 1;
    }
    for (const std::string& path : options_.paths) {
      if (path == "-") {
        Input("-", korvane::platform::StandardInput(), 0);
      } else {
        Path(path);
      }
    }
    progress_.Erase();
    return FinishOutput() ? status_ : 1;
  }

 private:
  void Fail(const std::string& path, const std::string& why) {
    progress_.Erase();
    FlushOutput();
    WriteMessage("korvane: " + path + ": " + why + "\n");
    status_ = 1;
  }

  void Path(const std::string& path) {
    const korvane::platform::OpenedInput input = korvane::platform::OpenInput(path);
    if (input.error != 0) {
      Fail(path, korvane::platform::ErrorText(input.error));
    } else if (input.isDirectory) {
      if (options_.recursive) {
        WalkTree(path, [this](const WalkEntry& entry) { Visit(entry); });
      } else {
        Fail(path, "is a directory (-r walks it)");
      }
    } else {
      Input(path, input.file, input.size);
      korvane::platform::CloseFile(input.file);
    }
  }

  void Visit(const WalkEntry& entry) {
    if (entry.kind == WalkKind::Error) {
      Fail(entry.path, entry.error);
    } else if (entry.kind == WalkKind::File) {
      Path(entry.path);
    }
  }

  void Input(const std::string& path, korvane::platform::File file, std::uint64_t size) {
    InputVerdict verdict;
    const int error = VerdictOfInput(file, options_.quick, detector_.get(), buffer_, verdict);
    if (error != 0) {
      Fail(path, korvane::platform::ErrorText(error));
      return;
    }
    std::string line;
    if (options_.json) {
      line = DetectionJson(path, verdict);
    } else {
      line = path + '\t' + VerdictName(verdict) + '\t' + VerdictDetail(verdict);
    }
    line += '\n';
    progress_.BeforeLine();
    WriteOutput(line);
    progress_.FileDone(size);
  }

  const Options& options_;
  DetectorPointer detector_;
  std::vector<unsigned char> buffer_;
  Progress progress_;
  int status_ = 0;
};

}  // namespace

int RunDetect(const Options& options) {
  return DetectRun(options).Run();
}

}  // namespace korvane::cli
