// One conversion pass, shared by a file converted, a file repaired and the filter: pieces from an
// input, through the transcoder (a UTF-8 byte order mark dropped and the declaration rewritten in
// the first piece, where the plan says so) and the DOS tidying, to an output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dos_leftovers.h"
#include "file_services.h"
#include "repair_pieces.h"
#include "transcoder.h"

namespace korvane::cli {

// Where a pass reads from.
class PassInput {
 public:
  PassInput() = default;
  PassInput(const PassInput&) = delete;
  PassInput& operator=(const PassInput&) = delete;
  virtual ~PassInput() = default;
  // The next piece, valid until the next call; empty at the end. 0, or the error of a read.
  virtual int Next(std::span<const unsigned char>& piece) = 0;
};

// A file from where it stands, a piece at a time; the first piece whole (as much as the buffer
// holds) where a declaration in it is to be rewritten.
class FileInput final : public PassInput {
 public:
  FileInput(korvane::platform::File file, std::vector<unsigned char>& buffer, bool firstWhole)
      : file_(file), buffer_(buffer), firstWhole_(firstWhole) {}
  int Next(std::span<const unsigned char>& piece) override;

 private:
  korvane::platform::File file_;
  std::vector<unsigned char>& buffer_;
  bool firstWhole_;
};

// A stream whose start was read already (to decide its charset): the start, then the rest, unless
// the start was shorter than asked, which is the end (a terminal is not asked twice).
class StreamInput final : public PassInput {
 public:
  StreamInput(korvane::platform::File stream, std::span<const unsigned char> start, bool more,
              std::vector<unsigned char>& buffer)
      : stream_(stream), start_(start), more_(more), buffer_(buffer) {}
  int Next(std::span<const unsigned char>& piece) override;

 private:
  korvane::platform::File stream_;
  std::span<const unsigned char> start_;
  bool startGiven_ = false;
  bool more_;
  std::vector<unsigned char>& buffer_;
};

// A mojibake file's chain of readings undone by the library a piece at a time, exactly or not at
// all: the UTF-8 it gives is the whole file's repair. Its memory is a few pieces, not the file.
// After a failure it gives no more; Drain reads the rest, for the failure the whole file's repair
// meets first.
class RepairInput final : public PassInput {
 public:
  RepairInput(korvane::platform::File file, std::span<const int> chain);
  int Next(std::span<const unsigned char>& piece) override;
  int Drain();
  korvane_status Failure() const { return repair_.Failure(); }

 private:
  // Reads, cuts and repairs the next piece held; 0, or the error of a read.
  int RepairNext();

  korvane::platform::File file_;
  PieceRepair repair_;
  std::vector<unsigned char> held_;
  std::size_t count_ = 0;  // bytes held
  bool end_ = false;       // the file read to its end
  bool first_ = true;
  bool finished_ = false;  // every piece repaired
  std::vector<unsigned char> repaired_;
  std::size_t produced_ = 0;
  std::size_t given_ = 0;  // of the produced bytes
};

struct PassSettings {
  Encoding from;
  Encoding to;
  bool substitute = false;
  bool dropMark = false;
  bool rewriteDeclaration = false;
  TidyChoice tidy;
  // A stream's output goes up to a stop, the bytes before it written; a file's is abandoned.
  bool writeBeforeStop = false;
};

// How a pass ended.
enum class PassEnd { Done, Stopped, ReadFailed, WriteFailed, Abandoned };

struct PassResult {
  PassEnd end = PassEnd::Done;
  Stop stop;      // Stopped: what stopped the transcoder
  int error = 0;  // ReadFailed, WriteFailed: the system's error number
  std::uint64_t substitutions = 0;
  std::string tidied;  // what the tidying changed, in words
  bool tidyChanged = false;
  bool declarationChanged = false;
};

// 0, or the error of a write that failed.
using PassOutput = std::function<int(std::span<const unsigned char>)>;

// The pass; `abandon` (may be empty) is asked before each piece whether to stop now.
PassResult RunPass(const PassSettings& settings, PassInput& input, const PassOutput& output,
                   const std::function<bool()>& abandon = {});

}  // namespace korvane::cli
