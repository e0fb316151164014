/*
 * Tells whether two paths name one file by expanding both and comparing the results. The current
 * drive is read once, so both are expanded from the same starting point.
 */
#include "convert/same_file.h"

#include <string>

#include "convert/path_text.h"
#include "platform/file_services.h"

namespace vrk {
namespace {

std::string ExpandOnHost(std::string_view path, char currentDrive) {
  const char drive = DriveOfPath(path, currentDrive);
  return ExpandPath(path, currentDrive, platform::CurrentDirectory(drive));
}

}  // namespace

bool SameFile(std::string_view a, std::string_view b) {
  const char drive = platform::CurrentDrive();
  return SameExpandedFile(ExpandOnHost(a, drive), ExpandOnHost(b, drive));
}

}  // namespace vrk
