// The entry point where arguments arrive as bytes: handed on as they are.
#include "program.h"

int main(int argc, char** argv) {
  vrk::RunProgram(argc, argv);
}
