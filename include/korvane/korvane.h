/* libkorvane: Lithuanian text in the legacy 8-bit charsets. The charset registry and name lookup,
 * the nine member code pages in full, counting and the classic detection report, a charset verdict
 * for a whole input or a stream, translation of the 18 letter codes between registry entries, and
 * decoding to and encoding from UTF-8.
 *
 * Every call is safe on any bytes: a NULL pointer with a size of 0 is an empty buffer, and no call
 * reads or writes outside the sizes it is given. Nothing allocates except korvane_detector_create.
 * Calls that can fail return a korvane_status; korvane_status_text names it.
 *
 * Linking: `pkg-config --cflags --libs korvane` (add --static for libkorvane.a, which also needs
 * the C++ runtime), or find_package(Korvane) and the target Korvane::korvane or
 * Korvane::korvane_static. Programs using korvane.dll on Windows define KORVANE_SHARED. */
#ifndef KORVANE_KORVANE_H
#define KORVANE_KORVANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(KORVANE_SHARED)
#if defined(KORVANE_BUILDING)
#define KORVANE_API __declspec(dllexport)
#else
#define KORVANE_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KORVANE_API __attribute__((visibility("default")))
#else
#define KORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ---------------------------------------------------------------------------- */

#define KORVANE_VERSION_MAJOR 1
#define KORVANE_VERSION_MINOR 0
#define KORVANE_VERSION_PATCH 0
#define KORVANE_VERSION_STRING "1.0.0"
#define KORVANE_VERSION_NUMBER \
  (KORVANE_VERSION_MAJOR * 10000 + KORVANE_VERSION_MINOR * 100 + KORVANE_VERSION_PATCH)

/* The version of the library actually linked, as KORVANE_VERSION_NUMBER and as "1.0.0". */
KORVANE_API unsigned korvane_version_number(void);
KORVANE_API const char* korvane_version_string(void);

/* ---- Status ----------------------------------------------------------------------------- */

typedef enum korvane_status {
  KORVANE_OK = 0,
  KORVANE_ERROR_UNKNOWN_CHARSET = 1,  /* a name or number that denotes no entry or code page */
  KORVANE_ERROR_INVALID_ARGUMENT = 2, /* a NULL pointer where data was needed, a bad flag */
  KORVANE_ERROR_NO_MAPPING = 3,       /* a byte or character the other side lacks */
  KORVANE_ERROR_INVALID_UTF8 = 4,     /* encoding met bytes that are not UTF-8 */
  KORVANE_ERROR_TRUNCATED_UTF8 = 5,   /* the input ended inside a UTF-8 sequence */
  KORVANE_ERROR_OUTPUT_FULL = 6,      /* the output buffer took less than the whole input */
  KORVANE_ERROR_OUT_OF_MEMORY = 7
} korvane_status;

/* A short English phrase for the status ("unknown charset"); never NULL. */
KORVANE_API const char* korvane_status_text(korvane_status status);

/* ---- Registry: the six entries `vrk` knows --------------------------------------------- */

/* Entry 0 is ASCII (a conversion target only); 1 to 5 are the 8-bit charsets, each standing for
 * the code pages that share its 18 letter codes. */
#define KORVANE_ENTRY_COUNT 6
#define KORVANE_LETTER_COUNT 18

/* The name the detection report prints ("772/774/775"), and the names a user may type, separated
 * by blanks ("772 774 775"). NULL for an entry outside 0 to 5. */
KORVANE_API const char* korvane_entry_display_name(int entry);
KORVANE_API const char* korvane_entry_alias_list(int entry);

/* The 18 letter codes of an entry in the order Ą Č Ę Ė Į Š Ų Ū Ž ą č ę ė į š ų ū ž (for ASCII the
 * bare Latin letters). NULL for an entry outside 0 to 5. */
KORVANE_API const unsigned char* korvane_entry_letters(int entry);

/* The entry a typed name denotes, exactly as `vrk -c` looks names up; -1 when there is none.
 * ASCII (entry 0) is found only when ascii_allowed is non-zero. */
KORVANE_API int korvane_find_entry(const char* name, size_t length, int ascii_allowed);

/* ---- Code pages: all 256 bytes ----------------------------------------------------------- */

/* The nine members of the entries come first (0 to 8); then the pages of the other languages an
 * archive of old files holds: DOS (CP437, CP850, CP852, CP866), KOI8-R, Windows (1250, 1251,
 * 1252) and ISO-8859 (1, 2, 5). */
typedef enum korvane_codepage {
  KORVANE_CP770 = 0,
  KORVANE_CP771 = 1,
  KORVANE_CP772 = 2,
  KORVANE_CP773 = 3,
  KORVANE_CP774 = 4,
  KORVANE_CP775 = 5,
  KORVANE_ISO_8859_13 = 6,
  KORVANE_WINDOWS_1257 = 7,
  KORVANE_ISO_8859_4 = 8,
  KORVANE_CP437 = 9,
  KORVANE_CP850 = 10,
  KORVANE_CP852 = 11,
  KORVANE_CP866 = 12,
  KORVANE_KOI8_R = 13,
  KORVANE_WINDOWS_1250 = 14,
  KORVANE_WINDOWS_1251 = 15,
  KORVANE_WINDOWS_1252 = 16,
  KORVANE_ISO_8859_1 = 17,
  KORVANE_ISO_8859_2 = 18,
  KORVANE_ISO_8859_5 = 19
} korvane_codepage;

#define KORVANE_CODEPAGE_COUNT 20
#define KORVANE_MEMBER_CODEPAGE_COUNT 9
/* What korvane_codepage_unicode gives for a byte the code page leaves undefined. */
#define KORVANE_UNDEFINED 0xFFFFFFFFu

/* The canonical name ("cp775", "iso-8859-13", "windows-1257"), the name iconv knows ("CP775",
 * "ISO-8859-13", "WINDOWS-1257") and the Python codec name ("cp775", "iso8859_13", "cp1257";
 * for the pages Python lacks, the name importing the korvane module registers). NULL for a value
 * outside the enumeration. */
KORVANE_API const char* korvane_codepage_name(int codepage);
KORVANE_API const char* korvane_codepage_iconv_name(int codepage);
KORVANE_API const char* korvane_codepage_python_name(int codepage);

/* The registry entry (1 to 5) whose letter codes a member code page shares; -1 for the pages
 * beyond the members and outside the enumeration. */
KORVANE_API int korvane_codepage_entry(int codepage);

/* The Unicode scalar value of a byte, or KORVANE_UNDEFINED. */
KORVANE_API uint32_t korvane_codepage_unicode(int codepage, unsigned char byte);

/* The code page a name denotes, ignoring ASCII case and the characters '-', '_', '.' and blank:
 * canonical, iconv and Python spellings ("CP775", "IBM775", "ibm-775", "ISO-8859-13",
 * "iso8859_13", "latin7", "WINDOWS-1257", "cp1257", "KBL" for CP771, ...). -1 when there is none.
 * Registry entry names such as "775" or "lat7" are not code page names: see korvane_find_entry. */
KORVANE_API int korvane_find_codepage(const char* name, size_t length);

/* ---- Counting and the classic detection report ----------------------------------------- */

/* How often each byte value occurs; only bytes of 0x80 and above are counted (ASCII counts stay
 * 0), as the report needs no others. Counters are 64-bit. Fill it in pieces of any size. */
typedef struct korvane_histogram {
  uint64_t counts[256];
} korvane_histogram;

KORVANE_API void korvane_histogram_clear(korvane_histogram* histogram);
KORVANE_API void korvane_histogram_add(korvane_histogram* histogram, const void* data, size_t size);

/* One line of the report: an 8-bit entry with its share of the letter bytes seen. */
typedef struct korvane_report_row {
  int entry;                           /* 1 to 5 */
  unsigned percent;                    /* score * 100 / total, truncated */
  uint64_t score;                      /* letter bytes this entry explains */
  int unique;                          /* it holds a letter code no other entry has ("*") */
  int exclusive;                       /* every letter code seen is one of its own ("!") */
  char seen[KORVANE_LETTER_COUNT + 1]; /* its letter code where seen, '.' elsewhere; NUL-ended */
} korvane_report_row;

/* The report as data: rows in the order `vrk` prints them (highest score first, ties by entry). */
typedef struct korvane_report {
  uint64_t total;   /* the sum of the rows' scores (the percentages' base); 0: no letters */
  size_t row_count; /* rows with a score above 0 */
  korvane_report_row rows[5];
} korvane_report;

KORVANE_API void korvane_report_data(const korvane_histogram* histogram, korvane_report* report);

/* The report exactly as `vrk` prints it for one input (without the name line): lines end with
 * CR LF. whole_file 0 gives the quick-mode wording of the no-letters message. Writes at most
 * capacity bytes, no NUL, and returns the size of the whole text, so a return above capacity
 * means the buffer was too small (1 KiB is always enough). */
KORVANE_API size_t korvane_report_text(const korvane_histogram* histogram, int whole_file,
                                       char* buffer, size_t capacity);

/* ---- The verdict --------------------------------------------------------------------------- */

/* The kinds, decided in this order:
 *   binary      a NUL byte, or at least four control bytes other than tab, line ends, form feed,
 *               EOF (0x1A) and ESC that make more than 2% of the input;
 *   ascii       no byte of 0x80 or above;
 *   utf-8       valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF, not cut off
 *               inside a character) holding multi-byte sequences;
 *   no-letters  high bytes, but none is a letter code of any entry;
 *   codepage    one member code page reads the bytes as Lithuanian text clearly enough;
 *   unclear     letter codes found, but no page reads them clearly as Lithuanian, or too few.
 *
 * Choosing the page: each of the nine reads every high byte with its two neighbours and every
 * pair of adjacent high bytes. A page under which a byte present is undefined is out. For the
 * others evidence is summed: a Lithuanian letter counts in favour where Lithuanian puts it (the
 * nasal letters ending words, i-ogonek also starting them and alone, the others inside words,
 * capitals starting a word or in a word of capitals); letters of other alphabets, a capital after
 * a small letter, Cyrillic run together with Latin letters, symbols and box drawing inside words,
 * a no-break space between letters and C1 controls count against it (so Windows-1257 wins over
 * ISO-8859-13 when bytes 0x80-0x9F occur); quotes and dashes next to words and box drawing
 * between blanks are text. Each entry competes once, through its best member, and so does each
 * distinct reading of the bytes present; a reading's confidence is its share of the evidence of
 * all readings. Within the winning entry the member is chosen by the bytes its members differ on,
 * each weighed as text in its place: quotes where quotes go („ before a word, “ ” ’ after one),
 * formula signs (≤ ≥ ≈ √) next to numbers, superscripts after what they raise, § and ¶ before a
 * number, letters where a word allows them, Cyrillic in Cyrillic runs and not beside Latin
 * letters, C1 controls against. On a tie, or when no such byte is present, the common member is
 * named: 775 before 772 and 774, 771 before 773, ISO-8859-13 before Windows-1257 (which so wins
 * through its „ “ – at 0x80-0x9F). A code page verdict needs at
 * least three Lithuanian letters in place, no more evidence against the reading than a quarter of
 * a letter's worth per letter (each w, q or x, letters Lithuanian words lack, adds to it) and a
 * confidence of 80 or more. So German in ISO-8859-1 or Polish in ISO-8859-2 is unclear. */
typedef enum korvane_verdict_kind {
  KORVANE_VERDICT_ASCII = 0,      /* no byte of 0x80 or above */
  KORVANE_VERDICT_UTF8 = 1,       /* valid UTF-8 holding multi-byte sequences */
  KORVANE_VERDICT_CODEPAGE = 2,   /* one member code page, with a confidence */
  KORVANE_VERDICT_UNCLEAR = 3,    /* letters found but no clear winner, or too few */
  KORVANE_VERDICT_NO_LETTERS = 4, /* high bytes but no letter code: the charset cannot be told */
  KORVANE_VERDICT_BINARY = 5      /* NUL bytes or other signs of non-text */
} korvane_verdict_kind;

typedef struct korvane_verdict {
  korvane_verdict_kind kind;
  int codepage;        /* a korvane_codepage for KORVANE_VERDICT_CODEPAGE, else -1 */
  unsigned confidence; /* 0 to 100; 100 for ascii and utf-8, 0 for the kinds without a page */
  int runner_up;       /* the next page that reads the bytes differently, or -1; for
                          KORVANE_VERDICT_UNCLEAR the most likely page */
  unsigned runner_up_confidence;
  uint64_t size;         /* bytes looked at */
  korvane_report report; /* the classic candidates of the same bytes */
} korvane_verdict;

/* The short name of a kind: "ascii", "utf-8", "codepage", "unclear", "no-letters", "binary". */
KORVANE_API const char* korvane_verdict_kind_name(korvane_verdict_kind kind);

/* The verdict on one whole buffer. KORVANE_ERROR_INVALID_ARGUMENT for a NULL verdict, or NULL
 * data with a size above 0. */
KORVANE_API korvane_status korvane_detect(const void* data, size_t size, korvane_verdict* verdict);

/* The verdict on a stream fed in pieces of any size, in constant memory: the same as for the
 * whole input in one buffer. create returns NULL when memory is short; finish ends the stream
 * (feeding after it changes nothing, finishing again gives the same verdict) until reset starts
 * another. free takes NULL. */
typedef struct korvane_detector korvane_detector;
KORVANE_API korvane_detector* korvane_detector_create(void);
KORVANE_API void korvane_detector_free(korvane_detector* detector);
KORVANE_API void korvane_detector_reset(korvane_detector* detector);
KORVANE_API void korvane_detector_feed(korvane_detector* detector, const void* data, size_t size);
KORVANE_API korvane_status korvane_detector_finish(korvane_detector* detector,
                                                   korvane_verdict* verdict);

/* ---- Translation of the 18 letter codes (what `vrk -c` does) ------------------------------ */

/* Fills table with the byte written for each byte read: the source entry's letter codes become
 * the target's, every other byte stays. source 1 to 5, target 0 to 5. */
KORVANE_API korvane_status korvane_translation_build(int source_entry, int target_entry,
                                                     unsigned char table[256]);
/* Replaces each byte of data by its table entry, in place. */
KORVANE_API void korvane_translate(const unsigned char table[256], void* data, size_t size);

/* ---- Decoding to UTF-8 and encoding from it ----------------------------------------------- */

/* With KORVANE_SUBSTITUTE, an undefined byte decodes to U+FFFD and a character with no byte in
 * the code page encodes as '?', instead of stopping with KORVANE_ERROR_NO_MAPPING. */
#define KORVANE_SUBSTITUTE 1u

/* The state of one decoding or encoding stream. Set up with korvane_stream_init; the fields below
 * `offset` are the library's own. */
typedef struct korvane_stream {
  int codepage;
  unsigned flags;
  uint64_t offset;          /* input bytes consumed so far */
  uint64_t error_offset;    /* after an error: the input offset of the offending byte */
  uint32_t error_value;     /* after an error: the byte (decoding) or the character (encoding) */
  uint64_t substitutions;   /* how many times KORVANE_SUBSTITUTE was used */
  unsigned char pending[4]; /* encoding: the start of a character split across pieces */
  unsigned pending_size;
} korvane_stream;

KORVANE_API korvane_status korvane_stream_init(korvane_stream* stream, int codepage,
                                               unsigned flags);

/* The output capacity that always takes a whole piece of in_size bytes. */
#define KORVANE_DECODE_BOUND(in_size) ((in_size)*3)
#define KORVANE_ENCODE_BOUND(in_size) ((in_size) + 4)

/* Decodes code page bytes to UTF-8. Consumes as much input as fits the output, sets *consumed and
 * *produced, and returns KORVANE_OK when all of it was consumed, KORVANE_ERROR_OUTPUT_FULL when the
 * output filled first, or KORVANE_ERROR_NO_MAPPING at an undefined byte (consumed then stops just
 * before it, and the stream's error fields say where and which). consumed and produced may be
 * NULL; a NULL stream, or a NULL buffer with a size above 0, is KORVANE_ERROR_INVALID_ARGUMENT. */
KORVANE_API korvane_status korvane_decode(korvane_stream* stream, const void* in, size_t in_size,
                                          size_t* consumed, char* out, size_t out_capacity,
                                          size_t* produced);

/* Encodes UTF-8 into the code page, with the same results as korvane_decode, plus
 * KORVANE_ERROR_INVALID_UTF8 (error_value: the first byte of the bad sequence). After an error,
 * error_offset is where the offending character or sequence starts in the whole stream. A
 * character split across two pieces is kept in the stream (and counted as consumed) and completed
 * by the next piece; korvane_encode_finish then reports KORVANE_ERROR_TRUNCATED_UTF8 if the input
 * ended inside one. */
KORVANE_API korvane_status korvane_encode(korvane_stream* stream, const char* in, size_t in_size,
                                          size_t* consumed, void* out, size_t out_capacity,
                                          size_t* produced);
KORVANE_API korvane_status korvane_encode_finish(korvane_stream* stream);

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_KORVANE_H */
