#include "detection_run.h"
#include "core_words.h"

#include <memory>

#include "checked_io.h"
#include "count_bytes.h"
#include "detect/charset_report.h"

namespace vrk {

void RunDetection(const Arguments& arguments, Console& console, const RunTuning& tuning) {
  bool wholeFile = true;
  int firstFile = 1;
  if (arguments.Count() > 1 && arguments.At(1) == "-q") {
    wholeFile = false;
    firstFile = 2;
  }
  constexpr LetterOwnership ownership = BuildOwnership();
  ByteHistogram histogram;
  const auto buffer = std::make_unique_for_overwrite<IoBuffer>();
  BlockPool pool;
  for (int position = firstFile; position <= arguments.Count(); ++position) {
    const std::string_view argument = arguments.At(position);
    console.Line(argument);
    const auto name = argument == "-" ? std::nullopt : std::optional(argument);
    CountBytes(console, name, histogram, wholeFile, buffer->bytes, {tuning, pool});
    const ReportText report = ReportCharsets(histogram, ownership, wholeFile);
    // Redirected, or on a terminal that takes bytes, the letter codes are the report's own bytes;
    // on a Windows console each shows as its letter, whatever the console's code page.
    for (std::size_t i = 0; i < report.count; ++i) {
      if (console.Unicode()) {
        console.Line(InUtf8(report.lines[i]).View());
      } else {
        console.Line(report.lines[i].View());
      }
    }
  }
}

}  // namespace vrk
