/* Prints the charset verdict of a file, then writes it in UTF-8, both read in pieces: the
 * verdict over the stream first, then the decoding.
 * Usage: to_utf8 INPUT OUTPUT
 * Build: cc to_utf8.c $(pkg-config --cflags --libs korvane) -o to_utf8 */
#include <korvane/korvane.h>
#include <stdio.h>

enum { PIECE = 64 * 1024 };

static int fail(const char* what, const char* name) {
  fprintf(stderr, "to_utf8: %s %s\n", what, name);
  return 1;
}

/* The verdict as one line: "cp775 (97%, runner-up cp774 12%)", "utf-8", "unclear", ... */
static void print_verdict(const char* name, const korvane_verdict* verdict) {
  printf("%s: ", name);
  if (verdict->kind == KORVANE_VERDICT_CODEPAGE) {
    printf("%s (%u%%", korvane_codepage_name(verdict->codepage), verdict->confidence);
    if (verdict->runner_up >= 0) {
      printf(", runner-up %s %u%%", korvane_codepage_name(verdict->runner_up),
             verdict->runner_up_confidence);
    }
    printf(")\n");
  } else {
    printf("%s\n", korvane_verdict_kind_name(verdict->kind));
  }
}

/* Copies ASCII and UTF-8 input as it is, and decodes a code page. */
static int convert(FILE* in, FILE* out, const korvane_verdict* verdict, const char* name) {
  static unsigned char piece[PIECE];
  static char text[KORVANE_DECODE_BOUND(PIECE)];
  korvane_stream stream;
  int decoding = verdict->kind == KORVANE_VERDICT_CODEPAGE;
  size_t size;
  if (decoding && korvane_stream_init(&stream, verdict->codepage, 0) != KORVANE_OK) {
    return fail("cannot decode", name);
  }
  while ((size = fread(piece, 1, sizeof piece, in)) > 0) {
    size_t consumed = size;
    size_t produced = size;
    const char* bytes = (const char*)piece;
    if (decoding) {
      korvane_status status =
          korvane_decode(&stream, piece, size, &consumed, text, sizeof text, &produced);
      if (status != KORVANE_OK) {
        fprintf(stderr, "to_utf8: %s: byte 0x%02X at offset %llu: %s\n", name,
                (unsigned)stream.error_value, (unsigned long long)stream.error_offset,
                korvane_status_text(status));
        return 1;
      }
      bytes = text;
    }
    if (fwrite(bytes, 1, produced, out) != produced) {
      return fail("cannot write the output of", name);
    }
  }
  return ferror(in) ? fail("cannot read", name) : 0;
}

int main(int argc, char** argv) {
  static unsigned char piece[PIECE];
  korvane_detector* detector;
  korvane_verdict verdict;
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
  detector = korvane_detector_create();
  if (detector == NULL) {
    return fail("out of memory on", argv[1]);
  }
  while ((size = fread(piece, 1, sizeof piece, in)) > 0) {
    korvane_detector_feed(detector, piece, size);
  }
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
  rewind(in);
  status = convert(in, out, &verdict, argv[1]);
  if (fclose(out) != 0 && status == 0) {
    status = fail("cannot write", argv[2]);
  }
  fclose(in);
  return status;
}
