/* Holds a file open as an editor that shares it only for reading does: nobody may rename over
   it or delete a name of it meanwhile. Creates READY once it holds the file and lets go once
   RELEASE exists. Built for Windows, run under Wine beside the program under test. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    return 1;
  }
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
  if (ready == INVALID_HANDLE_VALUE) {
    return 1;
  }
  CloseHandle(ready);
  /* Polled for a file the test makes when it is done, not a guess at how long that takes. */
  while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES) {
    Sleep(10);
  }
  CloseHandle(file);
  return 0;
}
