// The plain lines, for people and for cut, awk and xargs -0.
#include <string>

#include "printer.h"
#include "shown_name.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

class TextPrinter final : public Printer {
 public:
  TextPrinter(Command command, bool nullEnded) : command_(command), nullEnded_(nullEnded) {}

  std::string Print(const DetectedFile& record) const override {
    return Ended(Shown(record.path) + '\t' + VerdictName(record.verdict) + '\t' +
                 VerdictDetail(record.verdict));
  }
  std::string Print(const ConvertedFile& record) const override {
    return Ended(Shown(record.path) + ": " + record.message);
  }
  std::string Print(const SkippedName& record) const override {
    if (command_ == Command::Detect) {
      return Ended(Shown(record.path) + "\tskipped\t" + record.reason);
    }
    return Ended(Shown(record.path) + ": " + record.reason +
                 (record.doneBefore ? "" : ", skipped"));
  }
  std::string Print(const RenamedName& record) const override {
    return Ended(Shown(record.path) + ": " + record.message);
  }
  // Said on standard error only.
  std::string Print(const ErrorRecord& /*record*/) const override { return ""; }
  // The line on standard error (summary.h) is the plain run's summary.
  std::string Print(const Summary& /*summary*/) const override { return ""; }
  std::string Print(const CharsetRecord& record) const override {
    return record.name + '\t' + record.iconv + '\t' + record.python + '\t' +
           (record.entry.empty() ? "-" : record.entry) + '\n';
  }

 private:
  // A name escaped, except in -0's records, which a reader splits at NUL.
  std::string Shown(const std::string& name) const { return nullEnded_ ? name : ShownName(name); }
  std::string Ended(std::string line) const {
    line += nullEnded_ ? '\0' : '\n';
    return line;
  }

  Command command_;
  bool nullEnded_;
};

}  // namespace

std::unique_ptr<Printer> MakeTextPrinter(Command command, bool nullEnded) {
  return std::make_unique<TextPrinter>(command, nullEnded);
}

}  // namespace korvane::cli
