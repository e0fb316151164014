/*
 * Pulls pieces from an input and sends each through the transcoder, the declaration rewrite (first
 * piece only) and the tidying to the output, until an empty piece marks the end. Only then does
 * EndPass collect what the transcoder and the tidying still hold. The inputs differ in where
 * pieces come from, but all must keep an empty piece for the end. The result tells which step
 * ended the pass.
 */
#include "conversion_pass.h"

#include <algorithm>
#include <array>

#include "file_verdict.h"

namespace korvane::cli {
namespace {

// UTF-8's byte order mark means nothing in a code page: the plan drops it when encoding into
// one (a file starting with it is still UTF-8 text).
std::span<const unsigned char> WithoutMark(std::span<const unsigned char> in) {
  constexpr std::array<unsigned char, 3> kMark = {0xEF, 0xBB, 0xBF};
  if (in.size() >= kMark.size() && std::equal(kMark.begin(), kMark.end(), in.begin())) {
    return in.subspan(kMark.size());
  }
  return in;
}

// The first piece converted, with its declaration naming the target; `changed` tells whether it
// did.
std::span<const unsigned char> Declared(std::span<const unsigned char> out,
                                        std::vector<unsigned char>& room, bool& changed) {
  // The rewritten declaration may be longer than the old one, so the room exceeds the piece.
  room.resize(out.size() + 20);
  std::size_t produced = 0;
  int rewritten = 0;
  if (korvane_declaration_rewrite(out.data(), out.size(), room.data(), room.size(), &produced,
                                  &rewritten) != KORVANE_OK) {
    // On a failure the piece goes on unaltered and `changed` keeps its value.
    return out;
  }
  changed = rewritten != 0;
  return {room.data(), produced};
}

// After the last piece: what the transcoder and the tidying still hold.
void EndPass(Transcoder& transcoder, DosTidy& tidy, const PassOutput& output, PassResult& result) {
  result.substitutions = transcoder.Substitutions();
  result.stop = transcoder.Finish();
  // A stop here, such as input ending inside a character, leaves the tidying's held bytes
  // unwritten.
  if (result.stop.kind != StopKind::None) {
    result.end = PassEnd::Stopped;
    return;
  }
  // Finish comes before the changes are read, so they cover the held bytes too.
  const std::span<const unsigned char> rest = tidy.Finish();
  result.tidied = tidy.Changes();
  result.tidyChanged = tidy.Changed();
  if (const int error = output(rest); error != 0) {
    result.end = PassEnd::WriteFailed;
    result.error = error;
  }
}

}  // namespace

int FileInput::Next(std::span<const unsigned char>& piece) {
  const korvane::platform::ReadResult read =
      firstWhole_ ? ReadFull(file_, buffer_) : korvane::platform::ReadBlock(file_, buffer_);
  firstWhole_ = false;
  piece = std::span<const unsigned char>(buffer_.data(), read.count);
  return read.error;
}

int StreamInput::Next(std::span<const unsigned char>& piece) {
  if (!startGiven_) {
    startGiven_ = true;
    piece = start_;
    return 0;
  }
  piece = {};
  if (!more_) {
    return 0;
  }
  const korvane::platform::ReadResult read = korvane::platform::ReadBlock(stream_, buffer_);
  // An end or an error is remembered, so the stream is not read again after either.
  more_ = read.error == 0 && read.count > 0;
  piece = std::span<const unsigned char>(buffer_.data(), read.count);
  return read.error;
}

RepairInput::RepairInput(korvane::platform::File file, std::span<const int> chain)
    : file_(file), repair_(chain), held_(std::size_t{1} << 20) {}

int RepairInput::Next(std::span<const unsigned char>& piece) {
  // One step may yield no bytes (the buffer only grew, say), and returning then would look like
  // the end. A failed repair does end the pieces with 0 returned, so the caller has to ask
  // Failure().
  while (given_ == produced_ && !finished_ && repair_.Failure() == KORVANE_OK) {
    if (const int error = RepairNext(); error != 0) {
      return error;
    }
  }
  const std::size_t n = std::min(kPieceSize, produced_ - given_);
  piece = std::span<const unsigned char>(repaired_.data() + given_, n);
  given_ += n;
  return 0;
}

int RepairInput::Drain() {
  while (!finished_) {
    if (const int error = RepairNext(); error != 0) {
      return error;
    }
  }
  // Marks leftover bytes as given, so a later Next finds only the end.
  given_ = produced_;
  return 0;
}

int RepairInput::RepairNext() {
  // Without first_, an empty file would finish before Repair ever saw it; now it is repaired once
  // as an empty piece.
  if (!first_ && count_ == 0 && end_) {
    finished_ = true;
    return 0;
  }
  while (!end_ && count_ < held_.size()) {
    const korvane::platform::ReadResult read =
        korvane::platform::ReadBlock(file_, std::span(held_).subspan(count_));
    if (read.error != 0) {
      return read.error;
    }
    end_ = read.count == 0;
    count_ += read.count;
  }
  // At the end of the file all held bytes go; before it, only those up to a place where the text
  // can be cut.
  const std::size_t cut = end_ ? count_ : repair_.Cut(std::span(held_.data(), count_));
  if (cut == 0 && !end_) {
    held_.resize(held_.size() * 2);  // no place to cut in the piece: a longer one
    return 0;
  }
  given_ = 0;
  produced_ = 0;
  if (repair_.Repair(std::span(held_.data(), cut), repaired_, produced_) != KORVANE_OK) {
    produced_ = 0;
  }
  first_ = false;
  // The bytes after the cut start the next piece: with 1000 held and a cut at 990, the last 10
  // move to the front and count_ becomes 10.
  std::copy(held_.begin() + static_cast<std::ptrdiff_t>(cut),
            held_.begin() + static_cast<std::ptrdiff_t>(count_), held_.begin());
  count_ -= cut;
  return 0;
}

PassResult RunPass(const PassSettings& settings, PassInput& input, const PassOutput& output,
                   const std::function<bool()>& abandon) {
  Transcoder transcoder(settings.from, settings.to, settings.substitute);
  DosTidy tidy(settings.tidy);
  // Lives outside the loop because `out` points into it until the output has taken the bytes.
  std::vector<unsigned char> declared;  // the first piece with its declaration rewritten
  PassResult result;
  for (bool first = true;; first = false) {
    if (abandon && abandon()) {
      result.end = PassEnd::Abandoned;
      return result;
    }
    std::span<const unsigned char> piece;
    if (const int error = input.Next(piece); error != 0) {
      result.end = PassEnd::ReadFailed;
      result.error = error;
      return result;
    }
    if (piece.empty()) {
      EndPass(transcoder, tidy, output, result);
      return result;
    }
    std::span<const unsigned char> out;
    // The end was judged on the piece as read, so a file of nothing but the mark feeds an empty
    // span here and the pass still goes on to its proper end.
    result.stop = transcoder.Feed(first && settings.dropMark ? WithoutMark(piece) : piece, out);
    const bool stopped = result.stop.kind != StopKind::None;
    if (stopped && !settings.writeBeforeStop) {
      result.end = PassEnd::Stopped;
      return result;
    }
    if (first && settings.rewriteDeclaration) {
      out = Declared(out, declared, result.declarationChanged);
    }
    // A write that fails here is reported as WriteFailed even when the transcoder has also
    // stopped.
    if (const int error = output(tidy.Feed(out)); error != 0) {
      result.end = PassEnd::WriteFailed;
      result.error = error;
      return result;
    }
    if (stopped) {
      result.end = PassEnd::Stopped;
      return result;
    }
  }
}

}  // namespace korvane::cli
