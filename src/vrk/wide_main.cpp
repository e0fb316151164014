// The entry point on Windows: the command line arrives in UTF-16 and is handed on in UTF-8, so
// that every name reaches the file services as typed, whatever the console's code page.
#include <string>
#include <vector>

#include "platform/win32/utf16_names.h"
#include "vrk/program.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(vrk::platform::Utf8Name(argv[i]));
  }
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  vrk::RunProgram(argc, pointers.data());
}
