// A progress line on standard error for long runs over many files: shown only when standard
// error is a terminal and the run has gone on for more than a second, then updated a few times
// a second and erased before other output and at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace korvane::cli {

class Progress {
 public:
  Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress() { Erase(); }

  // One more file done, of this many bytes.
  void FileDone(std::uint64_t bytes);
  // Removes the line, so that what comes next starts on a clean line.
  void Erase();
  // Before a line on standard output: the progress line makes room when both streams are the
  // same terminal, and stays otherwise.
  void BeforeLine() {
    if (outputIsTerminal_) {
      Erase();
    }
  }

 private:
  bool enabled_ = false;
  // The terminal takes "\x1b[K"; else the line is blanked with spaces as wide as the last one.
  bool erases_ = true;
  std::size_t width_ = 0;
  bool outputIsTerminal_ = false;
  bool shown_ = false;
  std::uint64_t files_ = 0;
  std::uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace korvane::cli
