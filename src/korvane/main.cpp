// korvane: folders of old Lithuanian files to UTF-8 and back, on the libkorvane C API. The entry
// point where arguments arrive as bytes: handed on as they are.
#include "program.h"

int main(int argc, char** argv) {
  return korvane::cli::RunKorvane(argc, argv);
}
