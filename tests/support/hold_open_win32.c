/* Holds a file open as an editor does: one that shares it only for reading, so that nobody may
   rename over it or delete a name of it meanwhile, or with SEEN given one that shares its
   deletion too, and then writes what it reads through its handle to SEEN when it lets go.
   Creates READY once it holds the file and lets go once RELEASE exists. Built for Windows, run
   under Wine beside the program under test.
   Usage: hold_open FILE READY RELEASE [SEEN] */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) {
    return 2;
  }
  const DWORD share = argc == 5 ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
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
  if (argc == 5) {
    HANDLE seen = CreateFileW(argv[4], GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    if (seen == INVALID_HANDLE_VALUE) {
      return 1;
    }
    char bytes[4096];
    DWORD got = 0;
    DWORD put = 0;
    while (ReadFile(file, bytes, sizeof bytes, &got, NULL) && got > 0) {
      if (!WriteFile(seen, bytes, got, &put, NULL) || put != got) {
        return 1;
      }
    }
    CloseHandle(seen);
  }
  CloseHandle(file);
  return 0;
}
