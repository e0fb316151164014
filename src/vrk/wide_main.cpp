// The entry point on Windows: the command line arrives in UTF-16 and is handed on in UTF-8, so
// that every name reaches the file services as typed, whatever the console's code page.
#include "program.h"
#include "win32/utf16_names.h"

int wmain(int argc, wchar_t** argv) {
  korvane::platform::Utf8CommandLine commandLine(argc, argv);
  vrk::RunProgram(commandLine.Count(), commandLine.Arguments());
}
