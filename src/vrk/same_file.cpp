#include "same_file.h"
#include "core_words.h"

#include <string>

#include "file_services.h"
#include "path_text.h"

namespace vrk {

bool SameFile(std::string_view a, std::string_view b) {
  const char current = platform::CurrentDrive();
  const char driveA = DriveOfPath(a, current);
  const char driveB = DriveOfPath(b, current);
  // One question to the system when both names are on one drive, as a name and its backup are.
  const std::string directoryA = platform::CurrentDirectory(driveA);
  const std::string directoryB = driveB == driveA ? directoryA : platform::CurrentDirectory(driveB);
  return SameExpandedFile(ExpandPath(a, current, directoryA), ExpandPath(b, current, directoryB));
}

}  // namespace vrk
