#include "conversion_run.h"
#include "core_words.h"

#include <memory>
#include <string>

#include "charset/find_charset.h"
#include "convert_file.h"
#include "path_text.h"
#include "same_file.h"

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
  console.Flush();
  const auto created = platform::CreateNewFileLike(name, *original);
  if (!created) {
    Fatal(console, "Cannot create: " + std::string(name));
  }
  const NamedFile source{*original, backupName};
  const NamedFile dest{*created, name};
  CopyTranslated(converter, source, dest);
  // Owner, group, mode and ACL come last: until then only the owner can open the new file.
  if (const int error = platform::FinishNewFileLike(dest.file, source.file); error != 0) {
    StopOnIoError(console, error, "close", dest.label, dest.file);
  }
  CloseOrStop(console, dest);
  CloseOrStop(console, source);
  console.Line("");
}

// Each file's line is written out before its conversion starts, so after an interruption the
// last name shown is the file that was in progress and every earlier one is done.
void ConvertOneFile(const Converter& converter, std::string_view name,
                    std::string_view backupExtension) {
  if (backupExtension.empty()) {
    converter.console.Line(name);
    converter.console.Flush();
    ConvertInPlace(converter, name);
    return;
  }
  // With backups asked for, nothing is converted without one: a backup name that denotes the
  // file itself (a rerun over *.bak, say) gets no backup, so the file is left as it is.
  const std::string backupName = MakeBackupName(name, backupExtension);
  if (SameFile(backupName, name)) {
    ReportBackupFailure(converter.console, name, backupName);
  } else {
    ConvertThroughBackup(converter, name, backupName);
  }
}

void ConvertStandardInput(const Converter& converter) {
  // Console lines written so far must reach standard output before the converted data; from
  // here on standard output is data, so no error line of the run may land in it.
  converter.console.Flush();
  converter.console.SendErrorsToStandardError();
  ConvertCopy(converter, {platform::StandardInput(), StandardInputLabel},
              {platform::StandardOutput(), StandardOutputLabel});
}

// `vrk -c A B - < f >> f` would read its own output until the disk is full. Standard output is
// the user's file then, so the refusal goes to standard error, before anything is read.
void RefuseInputThatIsOutput(const Arguments& arguments, int firstFile, Console& console) {
  for (int position = firstFile; position <= arguments.Count(); ++position) {
    if (arguments.At(position) == "-") {
      if (platform::IsSameRegularFile(platform::StandardInput(), platform::StandardOutput())) {
        console.SendErrorsToStandardError();
        Fatal(console, "Input file is output file");
      }
      return;
    }
  }
}

}  // namespace

void RunConversion(const Arguments& arguments, Console& console) {
  std::string_view backupExtension;
  int firstFile = 4;
  if (arguments.At(4) == "-b") {
    backupExtension = arguments.At(5);
    firstFile = 6;
  }
  RefuseInputThatIsOutput(arguments, firstFile, console);
  const CharsetId source = FindCharsetOrStop(console, arguments.At(2), false);
  const CharsetId target = FindCharsetOrStop(console, arguments.At(3), true);
  const TranslationTable table = BuildTranslation(source, target);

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
