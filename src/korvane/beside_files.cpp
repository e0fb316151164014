/*
 * Decides whether one file beside another is its backup, by name, by a recorded mark or by
 * content. The name and mark checks need no conversion; the content checks rewind both files and
 * stream one, converted where the code pages differ, into a comparison that reads the other in
 * step and stops at the first difference. A match counts only if both sides end together. Files
 * opened here for a check are closed again before the answer is returned, while the input's own
 * handle stays open with its position moved.
 */
#include "beside_files.h"

#include <algorithm>
#include <span>
#include <vector>

#include "conversion_pass.h"

namespace korvane::cli {
namespace {

using korvane::platform::File;
using korvane::platform::OpenedInput;

#ifdef _WIN32
// A colon ends the directory part too, so "C:a.txt" has the base name "a.txt".
constexpr std::string_view kSeparators = "/\\:";
#else
constexpr std::string_view kSeparators = "/";
#endif

// Tested by opening: a handle equal to that of a default File means nothing was opened.
bool RegularBeside(const OpenedInput& input, std::string_view name) {
  const File file = korvane::platform::OpenBeside(input, name);
  if (file.native == File{}.native) {
    return false;
  }
  korvane::platform::CloseFile(file);
  return true;
}

// An output that compares what it is given with the bytes of `other`, from where it stands.
class Comparison {
 public:
  // The file is borrowed, so the caller closes it. pending_ points into theirs_, so a copy would
  // still look into the first object's buffer; pass it by reference.
  explicit Comparison(File other) : other_(other), theirs_(kPieceSize) {}
  // 0 while the bytes match.
  int operator()(std::span<const unsigned char> out) {
    // The two sides arrive in pieces of unrelated sizes. With 10 bytes given and 4 pending, 4 are
    // compared, the next block is read, and the other 6 are compared with its start.
    while (!out.empty()) {
      if (pending_.empty()) {
        const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(other_, theirs_);
        if (piece.error != 0 || piece.count == 0) {
          return 1;
        }
        pending_ = std::span<const unsigned char>(theirs_.data(), piece.count);
      }
      const std::size_t n = std::min(out.size(), pending_.size());
      if (!std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n),
                      pending_.begin())) {
        return 1;
      }
      out = out.subspan(n);
      pending_ = pending_.subspan(n);
    }
    return 0;
  }
  // Whether `other` ends where the bytes given did.
  bool Ended() {
    // Bytes left over mean the other file is longer. The read below consumes what it finds, so
    // call this only after the last piece.
    if (!pending_.empty()) {
      return false;
    }
    const korvane::platform::ReadResult rest = korvane::platform::ReadBlock(other_, theirs_);
    return rest.error == 0 && rest.count == 0;
  }

 private:
  File other_;
  std::vector<unsigned char> theirs_;
  std::span<const unsigned char> pending_;
};

// Whether the bytes of `file`, converted from `from` to `to` (as they are, where the two are
// one), are the bytes of `other`.
bool Yields(Worker& worker, File file, Encoding from, Encoding to, bool substitute, File other) {
  // Earlier checks leave both files at any position, so each comparison starts by rewinding them.
  if (korvane::platform::SeekTo(file, 0) != 0 || korvane::platform::SeekTo(other, 0) != 0) {
    return false;
  }
  Comparison comparison(other);
  const PassOutput matches = [&comparison](std::span<const unsigned char> out) {
    return comparison(out);
  };
  FileInput input(file, worker.in, false);
  if (from.codepage != to.codepage) {
    PassSettings settings;
    settings.from = from;
    settings.to = to;
    settings.substitute = substitute;
    settings.dropMark = from.IsUtf8() && !to.IsUtf8();
    // A finished pass proves only that the output is a prefix of the other file; Ended() rules out
    // a longer one.
    return RunPass(settings, input, matches).end == PassEnd::Done && comparison.Ended();
  }
  for (;;) {
    std::span<const unsigned char> piece;
    if (input.Next(piece) != 0 || matches(piece) != 0) {
      return false;
    }
    // An empty piece is the end of the input; it passes the comparison above, which returns 0 for
    // no bytes.
    if (piece.empty()) {
      return comparison.Ended();
    }
  }
}

// Whether `other` holds the file's text in its own charset (its verdict's), as a file converted
// from it (by an earlier run, to another target) does.
bool HoldsTheSameText(Worker& worker, File file, const ConvertPlan& plan, bool substitute,
                      File other) {
  InputVerdict verdict;
  if (korvane::platform::SeekTo(other, 0) != 0 ||
      VerdictOfInput(other, false, worker.detector.get(), worker.in, verdict) != 0) {
    return false;
  }
  // The plan's own target is left out in both cases, as BackupByContent has already compared with
  // it.
  if (verdict.kind == KORVANE_VERDICT_UTF8) {
    return !plan.to.IsUtf8() && Yields(worker, file, plan.from, kUtf8, substitute, other);
  }
  return verdict.kind == KORVANE_VERDICT_CODEPAGE && verdict.codepage != plan.to.codepage &&
         Yields(worker, file, plan.from, Encoding{verdict.codepage}, substitute, other);
}

// A byte that may stand between a name and its backup's ending: . ~ - _ and the like.
bool IsMark(char c) {
  // ASCII punctuation only: space, digits, letters and bytes from 0x80 up fail, whether char is
  // signed or not.
  return (c >= 0x21 && c < 0x30) || (c >= 0x3A && c < 0x41) || (c >= 0x5B && c < 0x61) ||
         (c >= 0x7B && c < 0x7F);
}

}  // namespace

std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Keeps the directory part inside the input's name: for "sub/a.txt~" and "a.txt" the result is the
// directory followed by "sub/a.txt".
std::string ShownBeside(const OpenedInput& input, std::string_view name) {
  const std::string_view own = input.name;
  return input.directory + std::string(own.substr(0, own.size() - BaseName(own).size())) +
         std::string(name);
}

std::optional<std::string> BackupOfName(const korvane::platform::TreeEntry& entry,
                                        const OpenedInput& input, const std::string& suffix) {
  const std::string& name = entry.name;
  // The name must be longer than the suffix, so that an original name remains: "a.txt.bak" with
  // ".bak" gives "a.txt".
  if (!suffix.empty() && name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string_view original = std::string_view(name).substr(0, name.size() - suffix.size());
    if (korvane::platform::NameExistsBesideEntry(entry, original)) {
      const std::string_view path = entry.path;
      return std::string(path.substr(0, path.size() - suffix.size()));
    }
  }
  const std::optional<korvane::platform::BackupMark> mark = korvane::platform::MarkOf(input);
  // The mark counts only if it names this very file as the backup; one that names another file is
  // ignored.
  if (mark && mark->backup == BaseName(input.name) && mark->original != mark->backup &&
      RegularBeside(input, mark->original)) {
    return ShownBeside(input, mark->original);
  }
  return std::nullopt;
}

std::optional<std::string> BackupByContent(Worker& worker, const OpenedInput& input,
                                           const ConvertPlan& plan, bool substitute) {
  const std::string_view own = BaseName(input.name);
  // Tries the longest candidate first: "a.txt~" is tested against "a.txt", then "a". Stopping
  // before index 0 keeps the candidate from being empty, so a leading dot is not a cut.
  for (std::size_t at = own.size() - 1; at > 0; --at) {
    if (!IsMark(own[at])) {
      continue;
    }
    const std::string_view sibling = own.substr(0, at);
    const File other = korvane::platform::OpenBeside(input, sibling);
    if (other.native == File{}.native) {
      continue;
    }
    // Cheapest first: the same file, equal bytes, the planned conversion, and last a conversion to
    // whatever charset is detected in the sibling.
    const bool backup = korvane::platform::SameFileBeside(input, sibling) ||
                        Yields(worker, input.file, plan.from, plan.from, substitute, other) ||
                        Yields(worker, input.file, plan.from, plan.to, substitute, other) ||
                        HoldsTheSameText(worker, input.file, plan, substitute, other);
    korvane::platform::CloseFile(other);
    if (backup) {
      return ShownBeside(input, sibling);
    }
  }
  return std::nullopt;
}

bool HoldsTheOriginal(Worker& worker, const OpenedInput& input, std::string_view backup) {
  if (korvane::platform::SameFileBeside(input, backup)) {
    return true;
  }
  const File other = korvane::platform::OpenBeside(input, backup);
  if (other.native == File{}.native) {
    return false;
  }
  // A copy someone else made at the name is not taken for the user's backup.
  const bool same = korvane::platform::OwnedAlike(input.file, other) &&
                    Yields(worker, input.file, kUtf8, kUtf8, false, other);
  korvane::platform::CloseFile(other);
  return same;
}

// Gives 1 at most, even if the kept name and the mark both lead to this file. Here the mark must
// name this file as the original, the reverse of the test in BackupOfName.
std::uint64_t OwnBackupLink(const OpenedInput& input, std::string_view kept) {
  if (!kept.empty() && korvane::platform::SameFileBeside(input, kept)) {
    return 1;
  }
  const std::optional<korvane::platform::BackupMark> mark = korvane::platform::MarkOf(input);
  return mark && mark->original == BaseName(input.name) && mark->backup != mark->original &&
                 korvane::platform::SameFileBeside(input, mark->backup)
             ? 1
             : 0;
}

}  // namespace korvane::cli
