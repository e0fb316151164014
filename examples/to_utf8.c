/* Prints the charset verdict of a file, then writes it in UTF-8, both read in pieces: the
 * verdict over the stream first, then the decoding.
 * Usage: to_utf8 INPUT OUTPUT
 * Build: cc to_utf8.c $(pkg-config --cflags --libs korvane) -o to_utf8 */
#include <korvane/korvane.h>
#include <stdio.h>

/* Reads the input twice through one open file: main feeds a detector until the end, prints its
   verdict, rewinds, and lets convert decode from the charset just found. The output file is
   created only once the verdict is ASCII, UTF-8 or a code page, so an undecided input leaves an
   existing output file untouched. */
enum { PIECE = 64 * 1024 };

static int fail(const char* what, const char* name) {
  fprintf(stderr, "to_utf8: %s %s\n", what, name);
  return 1;
}

static const char* page_name(int codepage) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  return korvane_codepage_describe(codepage, &info) == KORVANE_OK ? info.name : "?";
}

/* The verdict as one line: "cp775 (97%, runner-up cp774 12%)", "utf-8", "unclear", ... */
static void print_verdict(const char* name, const korvane_verdict* verdict) {
  printf("%s: ", name);
  if (verdict->kind == KORVANE_VERDICT_CODEPAGE) {
    printf("%s (%u%%", page_name(verdict->codepage), verdict->confidence);
    /* A negative runner_up means there is no second candidate to print. */
    if (verdict->runner_up >= 0) {
      printf(", runner-up %s %u%%", page_name(verdict->runner_up), verdict->runner_up_confidence);
    }
    printf(")\n");
  } else {
    printf("%s\n", korvane_verdict_kind_name(verdict->kind));
  }
}

/* Copies ASCII and UTF-8 input through a check, and decodes a code page. */
static int convert(FILE* in, FILE* out, const korvane_verdict* verdict, const char* name) {
  static unsigned char piece[PIECE];
  static char text[KORVANE_CONVERT_BOUND(PIECE)];
  /* ASCII is a subset of UTF-8, so both verdicts share one converter, which also rejects malformed
     bytes beyond what detection concluded. */
  int from = verdict->kind == KORVANE_VERDICT_CODEPAGE ? verdict->codepage : KORVANE_UTF8;
  korvane_converter* converter;
  int status = 0;
  size_t size;
  if (korvane_converter_create(from, KORVANE_UTF8, 0, &converter) != KORVANE_OK) {
    return fail("cannot decode", name);
  }
  /* The loop runs once more after the data ends, so that the empty read can pass KORVANE_FLUSH and
     close the stream. A file of 100,000 bytes takes three calls, with 65,536, 34,464 and 0 bytes;
     an empty file takes one. */
  do {
    size_t produced = 0;
    korvane_status converted;
    size = fread(piece, 1, sizeof piece, in);
    converted = korvane_convert(converter, piece, size, NULL, text, sizeof text, &produced,
                                size == 0 ? KORVANE_FLUSH : 0);
    /* Output of the failing piece is dropped, while earlier pieces are already written. */
    if (korvane_status_is_error(converted)) {
      uint64_t offset = 0;
      uint32_t value = 0;
      korvane_converter_error(converter, NULL, &offset, &value);
      fprintf(stderr, "to_utf8: %s: 0x%02X at offset %llu: %s\n", name, (unsigned)value,
              (unsigned long long)offset, korvane_status_text(converted));
      status = 1;
    } else if (fwrite(text, 1, produced, out) != produced) {
      status = fail("cannot write the output of", name);
    }
  } while (status == 0 && size > 0);
  korvane_converter_free(converter);
  /* A read error also gives a size of 0 and ends the loop like the end of the file, so it is told
     apart here. */
  if (status == 0 && ferror(in)) {
    status = fail("cannot read", name);
  }
  return status;
}

int main(int argc, char** argv) {
  static unsigned char piece[PIECE];
  korvane_detector* detector;
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  FILE* in;
  FILE* out;
  size_t size;
  int status;
  if (argc != 3) {
    fprintf(stderr, "usage: to_utf8 INPUT OUTPUT\n");
    return 2;
  }
  in = fopen(argv[1], "rb");
  if (in == NULL) {
    return fail("cannot open", argv[1]);
  }
  if (korvane_detector_create(&detector) != KORVANE_OK) {
    return fail("out of memory on", argv[1]);
  }
  while ((size = fread(piece, 1, sizeof piece, in)) > 0) {
    korvane_detector_feed(detector, piece, size);
  }
  /* The verdict is filled in here, after the last feed and before the detector is freed. */
  korvane_detector_finish(detector, &verdict);
  korvane_detector_free(detector);
  print_verdict(argv[1], &verdict);
  if (verdict.kind != KORVANE_VERDICT_ASCII && verdict.kind != KORVANE_VERDICT_UTF8 &&
      verdict.kind != KORVANE_VERDICT_CODEPAGE) {
    return fail("cannot tell the charset of", argv[1]);
  }
  out = fopen(argv[2], "wb");
  if (out == NULL) {
    return fail("cannot create", argv[2]);
  }
  /* Detection left the file at its end; rewind goes back to the start and clears the end-of-file
     mark. */
  rewind(in);
  status = convert(in, out, &verdict, argv[1]);
  /* fclose writes out what is still buffered, so it can be the first to fail. It stands first in
     the condition to run even after a failed conversion, whose status is then kept. */
  if (fclose(out) != 0 && status == 0) {
    status = fail("cannot write", argv[2]);
  }
  fclose(in);
  return status;
}
