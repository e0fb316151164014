// The library's version and the words for its statuses.
#include "korvane/korvane.h"

extern "C" {

// Returns the version constants compiled into the library, and sorts and words the status numbers
// its functions return.
unsigned korvane_version_number(void) {
  return KORVANE_VERSION_NUMBER;
}

const char* korvane_version_string(void) {
  return KORVANE_VERSION_STRING;
}

// Goes by number alone, so a status that is no error must stay below KORVANE_ERROR_FIRST.
int korvane_status_is_error(int status) {
  return status >= KORVANE_ERROR_FIRST ? 1 : 0;
}

// Returns a literal for any int, never null; a new status reads "unknown status" until it has a
// case here.
const char* korvane_status_text(int status) {
  switch (status) {
    case KORVANE_OK:
      return "ok";
    case KORVANE_OUTPUT_FULL:
      return "output full";
    case KORVANE_ERROR_UNKNOWN_CHARSET:
      return "unknown charset";
    case KORVANE_ERROR_INVALID_ARGUMENT:
      return "invalid argument";
    case KORVANE_ERROR_UNDEFINED_BYTE:
      return "undefined byte";
    case KORVANE_ERROR_NO_MAPPING:
      return "no mapping";
    case KORVANE_ERROR_INVALID_UTF8:
      return "invalid UTF-8";
    case KORVANE_ERROR_TRUNCATED_UTF8:
      return "truncated UTF-8";
    case KORVANE_ERROR_OUT_OF_MEMORY:
      return "out of memory";
    case KORVANE_ERROR_UNKNOWN_LANGUAGE:
      return "unknown language";
  }
  return "unknown status";
}
}
