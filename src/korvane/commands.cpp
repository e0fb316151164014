/*
 * Sends the parsed options to the function for their command and passes its exit status back. The
 * charsets listing is made here: CharsetTable gives tab-separated lines, which are printed as they
 * are or turned into JSON by CharsetJson.
 */
#include "commands.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "charset_names.h"
#include "console_output.h"
#include "json_output.h"
#include "outcome.h"

namespace korvane::cli {
namespace {

// The keys of the columns of `korvane charsets`, in their order.
constexpr std::array<std::string_view, 4> kCharsetColumns = {"name", "iconv", "python", "entry"};

// The table's lines as JSON Lines, one object a charset; "-" (no entry) becomes null.
std::string CharsetJson(std::string_view table) {
  std::string text;
  std::size_t start = 0;
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    std::string_view line = table.substr(start, end - start);
    start = end == std::string_view::npos ? table.size() : end + 1;
    nlohmann::ordered_json object;
    object["type"] = "charset";
    // Cells get their keys by position, so kCharsetColumns must keep the column order of
    // CharsetTable. After the last tab the line becomes empty, and a missing cell would come out
    // as an empty string.
    for (std::string_view key : kCharsetColumns) {
      const std::size_t tab = line.find('\t');
      const std::string_view cell = line.substr(0, tab);
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
      object[std::string(key)] =
          cell == "-" ? nlohmann::ordered_json() : nlohmann::ordered_json(std::string(cell));
    }
    text += JsonLine(object);
    text += '\n';
  }
  return text;
}

}  // namespace

int RunCharsets(const Options& options) {
  const std::string table = CharsetTable();
  WriteOutput(options.json ? CharsetJson(table) : table);
  // WriteOutput reports no failure itself; a lost write shows only here, in the status.
  return FinishOutput() ? kStatusDone : kStatusError;
}

int RunCommand(const Options& options) {
  switch (options.command) {
    case Command::Detect:
      return RunDetect(options);
    case Command::Convert:
      return RunConvert(options);
    case Command::Charsets:
      return RunCharsets(options);
  }
  // Reached only if command holds none of the named values.
  return kUsageError;
}

}  // namespace korvane::cli
