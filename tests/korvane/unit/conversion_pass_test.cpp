// The one conversion pass on its own, over an input of chosen pieces and an output that can
// fail: where the mark is dropped, what a stop leaves written, how a failure ends it, and what
// the tidying says it changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_pass.h"
#include "korvane/korvane.hpp"

namespace korvane::cli {
namespace {

// Pieces given one by one; a read error in place of the piece at failAt.
class Pieces final : public PassInput {
 public:
  explicit Pieces(std::vector<std::string> pieces, std::size_t failAt = SIZE_MAX)
      : pieces_(std::move(pieces)), failAt_(failAt) {}
  int Next(std::span<const unsigned char>& piece) override {
    if (next_ == failAt_) {
      return EIO;
    }
    piece = {};
    if (next_ < pieces_.size()) {
      const std::string& text = pieces_[next_];
      piece = {reinterpret_cast<const unsigned char*>(text.data()), text.size()};  // NOLINT
    }
    ++next_;
    return 0;
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t failAt_;
  std::size_t next_ = 0;
};

struct Written {
  std::string bytes;
  std::size_t room = SIZE_MAX;  // a write past it fails
  PassOutput Output() {
    return [this](std::span<const unsigned char> out) {
      if (bytes.size() + out.size() > room) {
        return ENOSPC;
      }
      bytes.append(reinterpret_cast<const char*>(out.data()), out.size());  // NOLINT
      return 0;
    };
  }
};

int Page(std::string_view name) {
  return *korvane::FindCodePage(name, true);
}

PassSettings Settings(std::string_view from, std::string_view to) {
  PassSettings settings;
  settings.from = Encoding{Page(from)};
  settings.to = Encoding{Page(to)};
  return settings;
}

// "žąsis" in windows-1257 and UTF-8.
const std::string kPageWord = "\xFE\xE0sis";
const std::string kUtf8Word = "\xC5\xBE\xC4\x85sis";
const std::string kMark = "\xEF\xBB\xBF";

TEST(ConversionPass, AMarkIsDroppedOnlyAtTheStartAndACutCharacterIsJoined) {
  PassSettings settings = Settings("utf-8", "windows-1257");
  settings.dropMark = true;
  // The second word's first letter is cut between the two pieces.
  {
    Pieces input({kMark + kUtf8Word + " \xC5", "\xBE\xC4\x85sis"});
    Written out;
    EXPECT_EQ(RunPass(settings, input, out.Output()).end, PassEnd::Done);
    EXPECT_EQ(out.bytes, kPageWord + " " + kPageWord);
  }
  // A mark anywhere else is U+FEFF, which windows-1257 has no place for.
  {
    Pieces input({kUtf8Word + " ", kMark + kUtf8Word});
    Written out;
    const PassResult result = RunPass(settings, input, out.Output());
    EXPECT_EQ(result.end, PassEnd::Stopped);
    EXPECT_EQ(result.stop.offset, kUtf8Word.size() + 1);
  }
  settings.dropMark = false;
  {
    Pieces input({kMark + kUtf8Word});
    Written out;
    const PassResult result = RunPass(settings, input, out.Output());
    EXPECT_EQ(result.end, PassEnd::Stopped);
    EXPECT_EQ(result.stop.offset, 0U);
  }
}

TEST(ConversionPass, AStopLeavesAStreamWrittenUpToItAndAFileNothingOfItsPiece) {
  // U+0416 (Ж) has no place in windows-1257.
  const std::vector<std::string> pieces = {kUtf8Word + " ",
                                           "ab\xD0\x96"
                                           "cd"};
  for (const bool stream : {true, false}) {
    SCOPED_TRACE(stream ? "stream" : "file");
    PassSettings settings = Settings("utf-8", "windows-1257");
    settings.writeBeforeStop = stream;
    Pieces input(pieces);
    Written out;
    const PassResult result = RunPass(settings, input, out.Output());
    EXPECT_EQ(result.end, PassEnd::Stopped);
    EXPECT_EQ(result.stop.kind, StopKind::NoMapping);
    EXPECT_EQ(result.stop.offset, kUtf8Word.size() + 3);
    EXPECT_EQ(out.bytes, stream ? kPageWord + " ab" : kPageWord + " ");
  }
}

TEST(ConversionPass, FailuresEndItWithTheirErrors) {
  const PassSettings settings = Settings("windows-1257", "utf-8");
  {
    Pieces input({kPageWord, kPageWord}, 1);
    Written out;
    const PassResult result = RunPass(settings, input, out.Output());
    EXPECT_EQ(result.end, PassEnd::ReadFailed);
    EXPECT_EQ(result.error, EIO);
  }
  {
    Pieces input({kPageWord, kPageWord});
    Written out;
    out.room = kUtf8Word.size();
    const PassResult result = RunPass(settings, input, out.Output());
    EXPECT_EQ(result.end, PassEnd::WriteFailed);
    EXPECT_EQ(result.error, ENOSPC);
  }
  {
    Pieces input({kPageWord});
    Written out;
    const PassResult result = RunPass(settings, input, out.Output(), [] { return true; });
    EXPECT_EQ(result.end, PassEnd::Abandoned);
    EXPECT_TRUE(out.bytes.empty());
  }
}

// What the tidying held back to the end counts in its words: the last line end and the mark.
TEST(ConversionPass, TheTidiedWordsCountWhatTheEndHeldBack) {
  PassSettings settings = Settings("windows-1257", "utf-8");
  settings.tidy = {.lineEnds = LineEnds::Lf, .dropEof = true};
  Pieces input({kPageWord + "\r\n" + kPageWord + "\r", "\n\x1A"});
  Written out;
  const PassResult result = RunPass(settings, input, out.Output());
  EXPECT_EQ(result.end, PassEnd::Done);
  EXPECT_EQ(out.bytes, kUtf8Word + "\n" + kUtf8Word + "\n");
  EXPECT_TRUE(result.tidyChanged);
  EXPECT_EQ(result.tidied, "2 line ends set to lf, end-of-file mark dropped");
}

TEST(ConversionPass, SubstitutionsAreCounted) {
  PassSettings settings = Settings("utf-8", "windows-1257");
  settings.substitute = true;
  Pieces input(
      {"a\xD0\x96"
       "b\xD0\x96"});
  Written out;
  const PassResult result = RunPass(settings, input, out.Output());
  EXPECT_EQ(result.end, PassEnd::Done);
  EXPECT_EQ(out.bytes, "a?b?");
  EXPECT_EQ(result.substitutions, 2U);
}

}  // namespace
}  // namespace korvane::cli
