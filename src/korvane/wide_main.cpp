// korvane's entry point on Windows: the command line arrives in UTF-16 and is handed on in
// UTF-8, so that a name with any letter reaches the file calls as typed, whatever the console's
// code page.
#include "program.h"
#include "win32/utf16_names.h"

int wmain(int argc, wchar_t** argv) {
  korvane::platform::Utf8CommandLine commandLine(argc, argv);
  return korvane::cli::RunKorvane(commandLine.Count(), commandLine.Arguments());
}
