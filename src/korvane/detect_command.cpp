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
        detector_(korvane_detector_create(), &korvane_detector_free),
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
    korvane::platform::OpenedInput input = korvane::platform::OpenInput(path);
    using korvane::platform::InputKind;
    switch (input.kind) {
      case InputKind::Missing:
        Fail(path, korvane::platform::ErrorText(input.error));
        return;
      case InputKind::Directory:
        if (options_.recursive) {
          WalkTree(path, [this](const WalkEntry& entry) { Visit(entry); });
        } else {
          Fail(path, "is a directory (-r walks it)");
        }
        return;
      case InputKind::Other:
        Skipped(path, "not a regular file");
        return;
      case InputKind::LinkOwnerDiffers:
        Skipped(path, "link owned by another user than its target");
        return;
      case InputKind::OutsideFolder:
      case InputKind::Regular:
        break;
    }
    Input(path, input.file, input.stamp.size);
    korvane::platform::CloseInput(input);
  }

  void Visit(const WalkEntry& entry) {
    if (entry.kind == WalkKind::Error) {
      Fail(entry.path, entry.error);
    } else if (entry.kind == WalkKind::Other) {
      Skipped(entry.path, "not a regular file");
    } else {
      Path(entry.path);
    }
  }

  // A name listed but not read: PATH TAB skipped TAB why.
  void Skipped(const std::string& path, const std::string& why) {
    std::string line = options_.json ? SkippedJson(path, why) : path + "\tskipped\t" + why;
    line += '\n';
    progress_.BeforeLine();
    WriteOutput(line);
  }

  void Input(const std::string& path, korvane::platform::File file, std::uint64_t size) {
    korvane_verdict verdict{};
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
