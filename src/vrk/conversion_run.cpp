#include "vrk/conversion_run.h"

#include <memory>
#include <string>

#include "core/charset/find_charset.h"
#include "core/convert/path_text.h"
#include "vrk/convert_file.h"
#include "vrk/same_file.h"

namespace vrk {
namespace {

CharsetId FindCharsetOrStop(Console& console, std::string_view name, bool asciiAllowed) {
  const auto id = FindCharset(name, asciiAllowed);
  if (!id) {
    Fatal(console, "Unknown charset: " + std::string(name));
  }
  return *id;
}

void ReportBackupFailure(Console& console, std::string_view name, std::string_view backupName) {
  std::string line = "Cannot create backup file ";
  line += backupName;
  line += ", ";
  line += name;
  line += " not converted";
  console.Line(line);
}

// The original is opened before the rename and read through that handle, so what is copied is
// what was renamed. Nothing is renamed unless it is a regular file that opens for reading.
void ConvertThroughBackup(const Converter& converter, std::string_view name,
                          std::string_view backupName) {
  Console& console = converter.console;
  const auto original = platform::OpenRegularFile(name, platform::Access::ReadOnly);
  if (!original) {
    ReportBackupFailure(console, name, backupName);
    return;
  }
  if (!platform::RenameFile(name, backupName)) {
    (void)platform::CloseFile(*original);
    ReportBackupFailure(console, name, backupName);
    return;
  }
  std::string line(name);
  line += " (original saved as ";
  line += backupName;
  line += ")";
  console.Line(line);
  const auto created = platform::CreateNewFileLike(name, *original);
  if (!created) {
    Fatal(console, "Cannot create: " + std::string(name));
  }
  ConvertCopy(converter, {*original, backupName}, {*created, name});
  console.Line("");
}

void ConvertOneFile(const Converter& converter, std::string_view name,
                    std::string_view backupExtension) {
  std::string backupName;
  if (!backupExtension.empty()) {
    backupName = MakeBackupName(name, backupExtension);
    if (SameFile(backupName, name)) {
      backupName.clear();
    }
  }
  if (backupName.empty()) {
    converter.console.Line(name);
    ConvertInPlace(converter, name);
  } else {
    ConvertThroughBackup(converter, name, backupName);
  }
}

void ConvertStandardInput(const Converter& converter) {
  // Console lines written so far must reach standard output before the converted data.
  converter.console.Flush();
  ConvertCopy(converter, {platform::StandardInput(), StandardInputLabel},
              {platform::StandardOutput(), StandardOutputLabel});
}

}  // namespace

void RunConversion(const Arguments& arguments, Console& console) {
  const CharsetId source = FindCharsetOrStop(console, arguments.At(2), false);
  const CharsetId target = FindCharsetOrStop(console, arguments.At(3), true);
  const TranslationTable table = BuildTranslation(source, target);

  std::string_view backupExtension;
  int firstFile = 4;
  if (arguments.At(4) == "-b") {
    backupExtension = arguments.At(5);
    firstFile = 6;
  }
  if (arguments.At(firstFile) != "-") {
    std::string header(CharsetRegistry[source].displayName);
    header += " -> ";
    header += CharsetRegistry[target].displayName;
    header += ":";
    console.Line(header);
  }

  const auto buffer = std::make_unique_for_overwrite<IoBuffer>();
  const Converter converter{table, buffer->bytes, console};
  for (int position = firstFile; position <= arguments.Count(); ++position) {
    const std::string_view argument = arguments.At(position);
    if (argument == "-") {
      ConvertStandardInput(converter);
    } else {
      ConvertOneFile(converter, argument, backupExtension);
    }
  }
}

}  // namespace vrk
