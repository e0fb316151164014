/* libkorvane: Lithuanian text in the legacy 8-bit charsets. Code pages with their names, a
 * converter between any two of them and UTF-8, a charset verdict for a whole input or a stream,
 * and the classic registry of `vrk` (its detection report and its translation of letter codes).
 *
 * Words used alike here, in the programs and in the man pages:
 *   code page  a full table of 256 bytes ("cp775", "windows-1257"); UTF-8 is not one, but the
 *              converter and the lookups take it under the value KORVANE_UTF8.
 *   entry      one line of the classic registry ("772/774/775"): the code pages that put the 18
 *              Lithuanian letters on the same bytes. Entry 0 is ASCII, a conversion target only.
 *   member     a code page of an entry; each entry has one common member, used when nothing else
 *              tells which member a text is in.
 *
 * Conventions
 *   Errors: every call that can fail returns a korvane_status; lookups give their result through
 *   an out-parameter, which is left as it was on failure. KORVANE_OK and KORVANE_OUTPUT_FULL
 *   (call again with more room) are not errors; korvane_status_is_error() tells. New status
 *   values may appear in later releases: test with korvane_status_is_error(), never enumerate.
 *   The same holds for verdict kinds. A NULL pointer with a size of 0 is an empty buffer; no
 *   call reads or writes outside the sizes it is given.
 *   Growing results: structs the library fills begin with struct_size, which the caller sets
 *   (the KORVANE_..._INIT macros do) to the size it was compiled with; the library fills no more
 *   than that and rejects less than the size of the struct in 1.0. Counts are asked at run time
 *   (korvane_codepage_count, korvane_entry_count): new pages and entries simply appear.
 *   Names and other strings the library gives are constants valid for the life of the program.
 *
 * Threads: every call is reentrant and the library holds no global state beyond constant
 *   tables. A korvane_detector or korvane_converter is used by one thread at a time (different
 *   objects in different threads need no locking); a histogram likewise.
 *
 * Allocation and stack: only korvane_detector_create and korvane_converter_create allocate
 *   (KORVANE_ERROR_OUT_OF_MEMORY when they cannot); everything else works in the caller's
 *   memory. korvane_detect keeps the counts a detector holds on the stack, under
 *   KORVANE_DETECT_STACK_BYTES (160 KiB); on a small stack use a detector instead. Other calls use
 *   under 4 KiB of stack.
 *
 * Stability: everything outside the KORVANE_EXPERIMENTAL section is stable from the release its
 *   @since names: the symbols are versioned (KORVANE_1.0) and keep their meaning. The
 *   experimental part, declared only when KORVANE_EXPERIMENTAL is defined before this header is
 *   included, may change in any release. How the verdict weighs its evidence is described in
 *   libkorvane(3) and may be tuned in any release; what this header says a result means is kept.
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

/* @since 1.0 */
#define KORVANE_VERSION_MAJOR 1
#define KORVANE_VERSION_MINOR 1
#define KORVANE_VERSION_PATCH 0
#define KORVANE_VERSION_STRING "1.1.0"
#define KORVANE_VERSION_NUMBER \
  (KORVANE_VERSION_MAJOR * 10000 + KORVANE_VERSION_MINOR * 100 + KORVANE_VERSION_PATCH)

/* The version of the library actually linked, as KORVANE_VERSION_NUMBER and as "1.1.0".
 * @since 1.0 */
KORVANE_API unsigned korvane_version_number(void);
KORVANE_API const char* korvane_version_string(void);

/* ---- Status ----------------------------------------------------------------------------- */

/* Values below KORVANE_ERROR_FIRST are not errors. New values may appear. @since 1.0 */
typedef enum korvane_status {
  KORVANE_OK = 0,
  KORVANE_OUTPUT_FULL = 1, /* the output took less than the whole input: call again with room */
  KORVANE_ERROR_FIRST = 64,
  KORVANE_ERROR_UNKNOWN_CHARSET = 64,  /* a name or number that denotes no entry or code page */
  KORVANE_ERROR_INVALID_ARGUMENT = 65, /* a NULL pointer where data was needed, a bad flag, a
                                          struct_size too small, a finished detector fed */
  KORVANE_ERROR_UNDEFINED_BYTE = 66,   /* a byte the source code page leaves undefined */
  KORVANE_ERROR_NO_MAPPING = 67,       /* a character the target code page lacks */
  KORVANE_ERROR_INVALID_UTF8 = 68,     /* bytes that are not UTF-8 where UTF-8 was read */
  KORVANE_ERROR_TRUNCATED_UTF8 = 69,   /* the input ended inside a UTF-8 character */
  KORVANE_ERROR_OUT_OF_MEMORY = 70,
  KORVANE_ERROR_UNKNOWN_LANGUAGE = 71 /* a language tag the library does not know @since 1.1 */
} korvane_status;

/* Non-zero for an error, 0 for KORVANE_OK and KORVANE_OUTPUT_FULL. The status is taken as an int,
 * so any value a caller holds, one from a later library included, is safe to pass. @since 1.0 */
KORVANE_API int korvane_status_is_error(int status);

/* A short English phrase for the status ("unknown charset"), "unknown status" for a value this
 * library does not know; never NULL. Takes any int. @since 1.0 */
KORVANE_API const char* korvane_status_text(int status);

/* ---- Code pages ------------------------------------------------------------------------- */

/* The code pages of 1.0, numbered 0 to korvane_codepage_count() - 1: the nine members of the
 * entries first (0 to 8), then the pages of the other languages an archive of old files holds:
 * DOS (CP437, CP850, CP852, CP866), KOI8-R, Windows (1250, 1251, 1252) and ISO-8859 (1, 2, 5).
 * Later releases add pages after these, so iterate with the run-time count. @since 1.0 */
typedef enum korvane_codepage {
  KORVANE_UTF8 = -1, /* not a code page: UTF-8, for the converter and the lookups */
  /* The pages: written by scripts/generate-code-pages.py. */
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

/* How many code pages this library knows. @since 1.0 */
KORVANE_API int korvane_codepage_count(void);

/* Flags of the lookups. KORVANE_FIND_UTF8: "utf-8" (and "utf8", "UTF_8") is found, as
 * KORVANE_UTF8. KORVANE_FIND_ASCII: the ASCII entry (0) is found. @since 1.0 */
#define KORVANE_FIND_UTF8 1u
#define KORVANE_FIND_ASCII 2u

/* The code page a name denotes, ignoring ASCII case and the characters '-', '_', '.' and blank:
 * canonical, iconv and Python spellings and the aliases ("CP775", "IBM775", "ibm-775",
 * "ISO-8859-13", "iso8859_13", "latin7", "WINDOWS-1257", "cp1257", "KBL" for CP771, ...).
 * KORVANE_ERROR_UNKNOWN_CHARSET when there is none. Entry names such as "775" or "lat7" are not
 * code page names: see korvane_entry_find. @since 1.0 */
KORVANE_API korvane_status korvane_codepage_find(const char* name, size_t length, unsigned flags,
                                                 int* codepage);

/* What the library knows of a code page. @since 1.0 */
typedef struct korvane_codepage_info {
  size_t struct_size;      /* set by the caller: KORVANE_CODEPAGE_INFO_INIT */
  const char* name;        /* canonical: "cp775", "iso-8859-13", "windows-1257", "utf-8" */
  const char* iconv_name;  /* as iconv knows it: "CP775", "ISO-8859-13", "UTF-8" */
  const char* python_name; /* the Python codec: "cp775", "iso8859_13", "utf_8"; for the pages
                              Python lacks, the codec importing the korvane module registers */
  const char* aliases;     /* further names the lookup takes, folded, blank-separated */
  int entry;               /* the entry it is a member of, or -1 (UTF-8, pages of no entry) */
} korvane_codepage_info;
#define KORVANE_CODEPAGE_INFO_INIT \
  { sizeof(korvane_codepage_info), 0, 0, 0, 0, 0 }

/* Describes a code page (0 to count - 1) or KORVANE_UTF8. @since 1.0 */
KORVANE_API korvane_status korvane_codepage_describe(int codepage, korvane_codepage_info* info);

/* The Unicode scalar value a byte stands for; KORVANE_ERROR_UNDEFINED_BYTE for a byte the page
 * leaves undefined. @since 1.0 */
KORVANE_API korvane_status korvane_codepage_unicode(int codepage, unsigned char byte,
                                                    uint32_t* character);

/* ---- Entries ------------------------------------------------------------------------------ */

/* The letter codes of each entry, in the order Ą Č Ę Ė Į Š Ų Ū Ž ą č ę ė į š ų ū ž; a fact of
 * the alphabet, not a count that grows. @since 1.0 */
#define KORVANE_LETTER_COUNT 18

/* How many entries this library knows (entry 0, ASCII, included). @since 1.0 */
KORVANE_API int korvane_entry_count(void);

/* The entry a typed name denotes, exactly as `vrk -c` looks names up ("775", "lat7", "bt");
 * ASCII only with KORVANE_FIND_ASCII. KORVANE_ERROR_UNKNOWN_CHARSET when there is none.
 * @since 1.0 */
KORVANE_API korvane_status korvane_entry_find(const char* name, size_t length, unsigned flags,
                                              int* entry);

/* What the library knows of an entry. @since 1.0 */
typedef struct korvane_entry_info {
  size_t struct_size;           /* set by the caller: KORVANE_ENTRY_INFO_INIT */
  const char* name;             /* as the detection report prints it: "772/774/775" */
  const char* aliases;          /* the names a user may type, blank-separated: "772 774 775" */
  const unsigned char* letters; /* its KORVANE_LETTER_COUNT letter codes (for ASCII the bare
                                   Latin letters) */
  const char* letters_utf8;     /* the same letters as UTF-8 text, NUL-ended */
  int common_member;            /* the code page used when nothing else tells; -1 for ASCII */
} korvane_entry_info;
#define KORVANE_ENTRY_INFO_INIT \
  { sizeof(korvane_entry_info), 0, 0, 0, 0, 0 }

/* Describes an entry (0 to count - 1). @since 1.0 */
KORVANE_API korvane_status korvane_entry_describe(int entry, korvane_entry_info* info);

/* ---- Converter: code page to UTF-8, UTF-8 to code page, page to page ---------------------- */

/* Flags of korvane_converter_create. KORVANE_SUBSTITUTE: an undefined byte becomes U+FFFD
 * (to UTF-8) or '?' (to a code page), a character the target lacks '?', instead of stopping.
 * Bytes that are not UTF-8 always stop. @since 1.0 */
#define KORVANE_SUBSTITUTE 1u

/* Flag of korvane_converter_create: the input is ASCII (a plan's ascii_only): a byte of 0x80 or
 * above stops with KORVANE_ERROR_UNDEFINED_BYTE, KORVANE_SUBSTITUTE or not, and every other byte
 * is copied, whatever the pair. @since 1.1 */
#define KORVANE_ASCII_ONLY 2u

/* Flag of korvane_convert: this piece is the last. @since 1.0 */
#define KORVANE_FLUSH 1u

/* An output capacity that always takes a whole piece of in_size bytes, for any pair.
 * @since 1.0 */
#define KORVANE_CONVERT_BOUND(in_size) ((in_size)*3 + 4)

/* One conversion stream. @since 1.0 */
typedef struct korvane_converter korvane_converter;

/* A converter from one code page (or KORVANE_UTF8) to another. UTF-8 to UTF-8 checks the input
 * and copies it. KORVANE_ERROR_UNKNOWN_CHARSET for a value that is no code page.
 * korvane_converter_free takes NULL. @since 1.0 */
KORVANE_API korvane_status korvane_converter_create(int from, int to, unsigned flags,
                                                    korvane_converter** converter);
KORVANE_API void korvane_converter_free(korvane_converter* converter);

/* Starts a new stream with the same pair and flags. @since 1.0 */
KORVANE_API korvane_status korvane_converter_reset(korvane_converter* converter);

/* Converts the next piece of the stream. Consumes as much input as fits the output and sets
 * *consumed and *produced (either may be NULL). Returns KORVANE_OK when all of it was consumed,
 * KORVANE_OUTPUT_FULL when the output filled first, or an error at the offending byte or
 * character, which stays unconsumed: KORVANE_ERROR_UNDEFINED_BYTE, KORVANE_ERROR_NO_MAPPING,
 * KORVANE_ERROR_INVALID_UTF8. A UTF-8 character cut at the end of a piece is kept (and counted as
 * consumed) until the next piece completes it; with KORVANE_FLUSH, a character still cut is
 * KORVANE_ERROR_TRUNCATED_UTF8. After an error the stream stays at it until reset.
 * @since 1.0 */
KORVANE_API korvane_status korvane_convert(korvane_converter* converter, const void* in,
                                           size_t in_size, size_t* consumed, void* out,
                                           size_t out_capacity, size_t* produced, unsigned flags);

/* The stream's error: its status (KORVANE_OK when none), the offset in the whole stream where
 * the offending byte or character starts, and the byte (undefined byte, invalid or truncated
 * UTF-8: the first byte) or the character (no mapping). Any of the three may be NULL.
 * @since 1.0 */
KORVANE_API korvane_status korvane_converter_error(const korvane_converter* converter,
                                                   korvane_status* error, uint64_t* offset,
                                                   uint32_t* value);

/* How many times KORVANE_SUBSTITUTE was used in the stream. @since 1.0 */
KORVANE_API korvane_status korvane_converter_substitutions(const korvane_converter* converter,
                                                           uint64_t* count);

/* ---- The verdict --------------------------------------------------------------------------- */

/* What an input is. New kinds may appear: treat a kind you do not know as unclear.
 * @since 1.0 */
typedef enum korvane_verdict_kind {
  KORVANE_VERDICT_ASCII = 0,      /* no byte of 0x80 or above */
  KORVANE_VERDICT_UTF8 = 1,       /* valid UTF-8 holding multi-byte sequences */
  KORVANE_VERDICT_CODEPAGE = 2,   /* one code page, with a confidence and the language */
  KORVANE_VERDICT_UNCLEAR = 3,    /* readings that differ are alike plausible */
  KORVANE_VERDICT_NO_LETTERS = 4, /* high bytes but no letter code: the charset cannot be told */
  KORVANE_VERDICT_BINARY = 5,     /* NUL bytes or other signs of non-text */
  KORVANE_VERDICT_TOO_SHORT = 6,  /* too few letters above 0x7F to tell the readings apart */
  KORVANE_VERDICT_MOJIBAKE = 7,   /* valid UTF-8 that reads as text only undone: see chain */
  /* A long input with one or two letters above 0x7F, which no reading makes words of: as
   * too-short, the reading is left open. @since 1.1 */
  KORVANE_VERDICT_TOO_FEW_LETTERS = 8
} korvane_verdict_kind;

/* The most readings a verdict lists in its chain. @since 1.0 */
#define KORVANE_VERDICT_MAX_CHAIN 4

/* Where an input declares its charset, as the program that opens it reads it: a UTF-8 byte order
 * mark; in a web page a <meta charset> or <meta http-equiv="Content-Type"> within its first 1,024
 * bytes; an XML prolog's encoding; CSS's @charset; a mail message's Content-Type. Only the first
 * 2,048 bytes of an input are looked at. New values may appear. @since 1.1 */
typedef enum korvane_declaration_source {
  KORVANE_DECLARED_NOWHERE = 0,
  KORVANE_DECLARED_BY_MARK = 1,
  KORVANE_DECLARED_IN_META = 2,
  KORVANE_DECLARED_IN_HTTP_EQUIV = 3,
  KORVANE_DECLARED_IN_XML_PROLOG = 4,
  KORVANE_DECLARED_IN_CSS = 5,
  KORVANE_DECLARED_IN_MAIL = 6
} korvane_declaration_source;

/* A verdict's declared when the input declares nothing, or a charset this library has no page
 * for (declared_source tells which). @since 1.1 */
#define KORVANE_DECLARED_NONE (-2)

/* Why a declaration may not be rewritten on conversion. @since 1.1 */
#define KORVANE_DECLARATION_REWRITABLE 0
#define KORVANE_DECLARATION_CONFLICTING 1 /* a second declaration names another charset */
#define KORVANE_DECLARATION_ENCODED                          \
  2 /* a mail message with quoted-printable or base64 parts, \
       or with several parts */

/* The room for a declaration's label in a verdict, NUL included. @since 1.1 */
#define KORVANE_DECLARED_LABEL_SIZE 32

/* The verdict on an input. @since 1.0 */
typedef struct korvane_verdict {
  size_t struct_size; /* set by the caller: KORVANE_VERDICT_INIT */
  korvane_verdict_kind kind;
  int codepage;        /* the code page for KORVANE_VERDICT_CODEPAGE, else -1 */
  unsigned confidence; /* 0 to 100; 100 for ascii and utf-8, 0 for the kinds without a page */
  int runner_up;       /* the next page that reads the bytes differently, or -1; for
                          KORVANE_VERDICT_UNCLEAR the most likely page */
  unsigned runner_up_confidence;
  uint64_t input_size;  /* bytes looked at */
  const char* language; /* the language the text reads as (a BCP 47 tag such as "lt"), "" when
                           not told */
  size_t chain_length;  /* how many of chain are set; 0 unless the kind says otherwise */
  int chain[KORVANE_VERDICT_MAX_CHAIN]; /* for a text read wrongly before: the code pages (or
                                           KORVANE_UTF8) it went through, the original first */
  int rival; /* for unclear, too-short and too-few-letters, a page that reads the bytes otherwise
                than runner_up,
                or -1 @since 1.0 */
  /* What the input declares of its own charset. A web page or XML document is judged by the text
   * a reader sees (not tags, URLs, comments, scripts); its declaration decides between readings
   * the text cannot tell apart, and is not followed where the text reads otherwise. @since 1.1 */
  int declared; /* the code page (or KORVANE_UTF8) the declaration means, as a browser or parser
                   maps its label ("iso-8859-1" in a web page is windows-1252), or
                   KORVANE_DECLARED_NONE */
  int declared_source;   /* a korvane_declaration_source; KORVANE_DECLARED_NOWHERE for none */
  int declared_followed; /* non-zero when the verdict reads the input as declared */
  int declared_block;    /* KORVANE_DECLARATION_REWRITABLE, or why a conversion must not rewrite
                            it */
  char declared_label[KORVANE_DECLARED_LABEL_SIZE]; /* the label as written, cut to fit */
  /* Non-zero for KORVANE_VERDICT_UTF8 (and MOJIBAKE) when the input ends inside a character, as
   * a copy cut short leaves it: the bytes before it are valid UTF-8 holding at least three whole
   * multi-byte characters, and the cut one is not judged. With KORVANE_DETECT_PREFIX the cut is
   * expected and this stays zero. @since 1.1 */
  int utf8_cut;
} korvane_verdict;
#define KORVANE_VERDICT_INIT                                                                       \
  {                                                                                                \
    sizeof(korvane_verdict), KORVANE_VERDICT_ASCII, -1, 0, -1, 0, 0, 0, 0, {0}, -1,                \
        KORVANE_DECLARED_NONE, KORVANE_DECLARED_NOWHERE, 0, KORVANE_DECLARATION_REWRITABLE, {0}, 0 \
  }

/* The short name of a kind: "ascii", "utf-8", "codepage", "unclear", "no-letters", "binary",
 * "too-short", "mojibake", "too-few-letters" (1.1); "unknown" for a value this library does not
 * know. Never NULL. Takes any int. @since 1.0 */
KORVANE_API const char* korvane_verdict_kind_name(int kind);

/* The English name, in lower case, of a language the verdict tells ("lithuanian" for "lt",
 * "russian" for "ru"; libkorvane(3) lists them); KORVANE_ERROR_UNKNOWN_LANGUAGE for another tag
 * (KORVANE_ERROR_UNKNOWN_CHARSET before 1.1). @since 1.0 */
KORVANE_API korvane_status korvane_language_name(const char* tag, const char** name);

/* Flag of korvane_detect: the bytes are the start of a longer input (a quick look at a file's
 * first bytes), so a UTF-8 character cut at their end is left out rather than held against
 * UTF-8. @since 1.0 */
#define KORVANE_DETECT_PREFIX 1u

/* How many bytes at the start of an input a quick verdict looks at. @since 1.0 */
KORVANE_API size_t korvane_detect_quick_window(void);

/* The stack korvane_detect may use at most. @since 1.0 */
#define KORVANE_DETECT_STACK_BYTES 163840u /* 160 KiB */

/* The verdict on one whole buffer (or its start, with KORVANE_DETECT_PREFIX). @since 1.0 */
KORVANE_API korvane_status korvane_detect(const void* data, size_t size, unsigned flags,
                                          korvane_verdict* verdict);

/* The verdict on a stream fed in pieces of any size, in constant memory: the same as for the
 * whole input in one buffer. finish ends the stream (feeding after it is
 * KORVANE_ERROR_INVALID_ARGUMENT; finishing again gives the same verdict) until reset starts
 * another. free takes NULL. @since 1.0 */
typedef struct korvane_detector korvane_detector;
KORVANE_API korvane_status korvane_detector_create(korvane_detector** detector);
KORVANE_API void korvane_detector_free(korvane_detector* detector);
KORVANE_API korvane_status korvane_detector_reset(korvane_detector* detector);
KORVANE_API korvane_status korvane_detector_feed(korvane_detector* detector, const void* data,
                                                 size_t size);
KORVANE_API korvane_status korvane_detector_finish(korvane_detector* detector,
                                                   korvane_verdict* verdict);

/* Undoes a chain of wrong readings (a mojibake verdict's chain and chain_length) on the UTF-8
 * input it was found in, and writes the original text as UTF-8 (a byte order mark at the start
 * kept). Each reading, the last first, is reversed exactly or not at all, so doing the readings
 * again on the result gives back every input byte; nothing is guessed. KORVANE_ERROR_NO_MAPPING:
 * a character no byte of a reading's page reads as (a reading that lost bytes, as U+FFFD shows,
 * or text that was never read so); KORVANE_ERROR_UNDEFINED_BYTE: a byte undone that the original
 * page leaves undefined; KORVANE_ERROR_INVALID_UTF8: the input, or a layer undone, is not UTF-8;
 * KORVANE_ERROR_INVALID_ARGUMENT: fewer than two readings, or one that is no code page (only the
 * first may be KORVANE_UTF8). The input is checked whole before the room: KORVANE_OUTPUT_FULL
 * comes only for an input that can be repaired, with *produced the exact size the result needs
 * (ask with out NULL and out_capacity 0, since 1.1); KORVANE_CONVERT_BOUND(in_size) always
 * suffices. The output is whole only with KORVANE_OK. @since 1.0 */
KORVANE_API korvane_status korvane_repair(const void* in, size_t in_size, const int* chain,
                                          size_t chain_length, void* out, size_t out_capacity,
                                          size_t* produced);

/* ---- The plan: what to do with an input -------------------------------------------------- */

/* What a plan says to do with an input. @since 1.1 */
typedef enum korvane_plan_action {
  KORVANE_PLAN_CONVERT = 0, /* convert it from source to target */
  KORVANE_PLAN_REPAIR = 1,  /* undo chain with korvane_repair, then convert the UTF-8 it gives to
                               target (source is KORVANE_UTF8) */
  KORVANE_PLAN_NOTHING = 2, /* it is in the target already: nothing to change */
  KORVANE_PLAN_REFUSE = 3   /* leave it: reason says why */
} korvane_plan_action;

/* Why, for the programs to word. New reasons may appear: treat one you do not know as a refusal
 * when the action is KORVANE_PLAN_REFUSE. @since 1.1 */
typedef enum korvane_plan_reason {
  KORVANE_PLAN_REASON_NONE = 0,      /* converted or repaired */
  KORVANE_PLAN_REASON_ASCII = 1,     /* nothing: no byte above 0x7F, the same text in any target */
  KORVANE_PLAN_REASON_SAME = 2,      /* nothing: already in the target (UTF-8 included) */
  KORVANE_PLAN_REASON_BINARY = 3,    /* refused: NUL bytes or other signs of non-text */
  KORVANE_PLAN_REASON_UNDECIDED = 4, /* refused: the verdict names no source (unclear, too-short,
                                        too-few-letters, no-letters, mojibake unrepaired, or a kind
                                        this library does not know): the caller must name one */
  KORVANE_PLAN_REASON_UTF8 = 5,      /* refused: the input is UTF-8, which read as the code page
                                        named (source) would be encoded twice */
  KORVANE_PLAN_REASON_DECLARATION = 6, /* refused: the input declares its charset where it cannot
                                         be rewritten safely (the verdict's declared_block) */
  KORVANE_PLAN_REASON_NOT_UTF8 = 7     /* refused: UTF-8 named as the source and the target, and the
                                         input is not valid UTF-8 (it would pass unchanged) */
} korvane_plan_reason;

/* Flags of korvane_plan. KORVANE_PLAN_WITH_REPAIR: a mojibake verdict is planned as a repair.
 * KORVANE_PLAN_PREFIX: the verdict is on the start of the input only (a stream): a source named
 * is taken whatever the start looked like, binary aside, and nothing is repaired. @since 1.1 */
#define KORVANE_PLAN_WITH_REPAIR 1u
#define KORVANE_PLAN_PREFIX 2u

/* A plan. Later releases add fields at the end (which declaration to rewrite, say). @since 1.1 */
typedef struct korvane_plan {
  size_t struct_size; /* set by the caller: KORVANE_PLAN_INIT */
  korvane_plan_action action;
  korvane_plan_reason reason;
  int source;          /* the code page (or KORVANE_UTF8) to read the input as; for a refusal the
                          one named, if any */
  int target;          /* what to write: a code page or KORVANE_UTF8 */
  int ascii_only;      /* non-zero when the input is ASCII and stays so: a stream whose start was
                          ASCII is converted with KORVANE_ASCII_ONLY, which stops at a later high byte */
  int drop_mark;       /* non-zero when a UTF-8 byte order mark at the start is left out: UTF-8 into
                          a code page, where it means nothing */
  int source_entry;    /* the entry the source was named by (its member is source), or -1 */
  size_t chain_length; /* for KORVANE_PLAN_REPAIR, the readings to undo */
  int chain[KORVANE_VERDICT_MAX_CHAIN]; /* as the verdict gave them, the original first */
  int rewrite_declaration; /* non-zero when the input declares its charset and the output must
                              declare the target instead: pass the start of the output (at least
                              its first KORVANE_DECLARATION_WINDOW bytes, or all of it) through
                              korvane_declaration_rewrite before writing it @since 1.1 */
} korvane_plan;
#define KORVANE_PLAN_INIT                                                                          \
  {                                                                                                \
    sizeof(korvane_plan), KORVANE_PLAN_REFUSE, KORVANE_PLAN_REASON_UNDECIDED, -1, -1, 0, 0, -1, 0, \
        {0}, 0                                                                                     \
  }

/* What to do with an input, given its verdict, the source charset (NULL or "auto": the
 * verdict's) and the target (NULL: UTF-8), both NUL-ended names as the programs take them: a code
 * page under any of its names, "utf-8", or an entry's name ("775", "lat7"), whose member the
 * verdict tells where it can (else the entry's common member); a target entry keeps a source
 * that is one of its members. The policy `korvane convert`, the web page and the Python module
 * follow. KORVANE_ERROR_UNKNOWN_CHARSET for a name that denotes nothing. @since 1.1 */
KORVANE_API korvane_status korvane_plan_for(const korvane_verdict* verdict, const char* source,
                                            const char* target, unsigned flags, korvane_plan* plan);

/* How far into a converted output a declaration to rewrite may stand. @since 1.1 */
#define KORVANE_DECLARATION_WINDOW 6144

/* A converted output's start (UTF-8, as a plan with rewrite_declaration wrote it) with its
 * declaration naming UTF-8, in the declaration only: charset=utf-8, encoding="UTF-8",
 * @charset "UTF-8";. Writes the whole input, rewritten or not, to out and sets *produced and
 * *changed (non-zero when a label was rewritten; 0 when there is none to rewrite, or the
 * declarations conflict); in and out must not overlap. Up to four labels, each growing by 5 bytes
 * at most: in_size + 20 bytes always suffice; KORVANE_OUTPUT_FULL with *produced the size needed
 * when out is too small. @since 1.1 */
KORVANE_API korvane_status korvane_declaration_rewrite(const void* in, size_t in_size, void* out,
                                                       size_t out_capacity, size_t* produced,
                                                       int* changed);

/* Where two code pages first read the same bytes differently, within the first 4 KiB: the byte
 * range [*start, *end) of the word around it, bounded where both readings have a blank or a
 * mark (and cut after 40 bytes), to be shown in each reading through a converter with
 * KORVANE_SUBSTITUTE. *start and *end are equal when the pages read the bytes alike. @since 1.1 */
KORVANE_API korvane_status korvane_readings_differ(const void* data, size_t size, int first,
                                                   int second, size_t* start, size_t* end);

/* ---- The classic registry: `vrk`'s detection report and translation ---------------------- */

/* How often each byte value occurs; only bytes of 0x80 and above are counted (ASCII counts stay
 * 0), as the report needs no others. Counters are 64-bit. Fill it in pieces of any size; it is
 * the caller's data, not the library's state. @since 1.0 */
typedef struct korvane_histogram {
  uint64_t counts[256];
} korvane_histogram;

/* @since 1.0 */
KORVANE_API korvane_status korvane_histogram_clear(korvane_histogram* histogram);
KORVANE_API korvane_status korvane_histogram_add(korvane_histogram* histogram, const void* data,
                                                 size_t size);

/* The rows a korvane_report holds: room for more entries than 1.0 knows. @since 1.0 */
#define KORVANE_REPORT_MAX_ROWS 16

/* One line of the report: an 8-bit entry with its share of the letter bytes seen. @since 1.0 */
typedef struct korvane_report_row {
  int entry;                           /* an entry above 0 */
  unsigned percent;                    /* score * 100 / total, truncated */
  uint64_t score;                      /* letter bytes this entry explains */
  int unique;                          /* it holds a letter code no other entry has ("*") */
  int exclusive;                       /* every letter code seen is one of its own ("!") */
  char seen[KORVANE_LETTER_COUNT + 1]; /* its letter code where seen, '.' elsewhere; NUL-ended */
} korvane_report_row;

/* The report as data: rows in the order `vrk` prints them (highest score first, ties by entry).
 * @since 1.0 */
typedef struct korvane_report {
  size_t struct_size; /* set by the caller: KORVANE_REPORT_INIT */
  uint64_t total;     /* the sum of the rows' scores (the percentages' base); 0: no letters */
  size_t row_count;   /* rows with a score above 0 */
  korvane_report_row rows[KORVANE_REPORT_MAX_ROWS];
} korvane_report;
#define KORVANE_REPORT_INIT         \
  {                                 \
    sizeof(korvane_report), 0, 0, { \
      {                             \
        0, 0, 0, 0, 0, {            \
          0                         \
        }                           \
      }                             \
    }                               \
  }

/* One row of a report, as a struct that can grow (korvane_report_row cannot): the same fields,
 * reached with korvane_report_line_get. @since 1.1 */
typedef struct korvane_report_line {
  size_t struct_size; /* set by the caller: KORVANE_REPORT_LINE_INIT */
  int entry;
  unsigned percent;
  uint64_t score;
  int unique;
  int exclusive;
  char seen[KORVANE_LETTER_COUNT + 1];
} korvane_report_line;
#define KORVANE_REPORT_LINE_INIT                  \
  {                                               \
    sizeof(korvane_report_line), 0, 0, 0, 0, 0, { \
      0                                           \
    }                                             \
  }

/* Row index (0 to row_count - 1, within the report's struct_size) of a filled report;
 * KORVANE_ERROR_INVALID_ARGUMENT past them. @since 1.1 */
KORVANE_API korvane_status korvane_report_line_get(const korvane_report* report, size_t index,
                                                   korvane_report_line* line);

/* Fills the report of a histogram; KORVANE_OUTPUT_FULL when it has more rows than the report's
 * struct_size holds (row_count then says how many it holds). @since 1.0 */
KORVANE_API korvane_status korvane_report_data(const korvane_histogram* histogram,
                                               korvane_report* report);

/* The report of the bytes a finished detector was fed (KORVANE_ERROR_INVALID_ARGUMENT before
 * korvane_detector_finish). @since 1.0 */
KORVANE_API korvane_status korvane_detector_report(const korvane_detector* detector,
                                                   korvane_report* report);

/* Flag of korvane_report_text: the quick-mode wording of the no-letters message. @since 1.0 */
#define KORVANE_REPORT_QUICK 1u
/* A capacity that always holds the report's text. @since 1.0 */
#define KORVANE_REPORT_MAX_TEXT 1024

/* The report exactly as `vrk` prints it for one input (without the name line): lines end with
 * CR LF, no NUL. Writes at most capacity bytes and sets *size to the size of the whole text;
 * KORVANE_OUTPUT_FULL when that is more than capacity. @since 1.0 */
KORVANE_API korvane_status korvane_report_text(const korvane_histogram* histogram, unsigned flags,
                                               char* buffer, size_t capacity, size_t* size);

/* Fills table with the byte `vrk -c` writes for each byte read: the source entry's letter codes
 * become the target's, every other byte stays. source above 0, target any entry. @since 1.0 */
KORVANE_API korvane_status korvane_entry_table(int source_entry, int target_entry,
                                               unsigned char table[256]);

/* Replaces each byte of data by its table entry, in place. @since 1.0 */
KORVANE_API korvane_status korvane_entry_translate(const unsigned char table[256], void* data,
                                                   size_t size);

/* ---- Experimental: may change in any release --------------------------------------------- */
#ifdef KORVANE_EXPERIMENTAL

/* A detector in the caller's memory, for callers that neither allocate nor have the stack
 * korvane_detect needs: memory of korvane_detector_memory_size() bytes, aligned to 16. The
 * detector lives as long as the memory; it is not freed. @since 1.0, experimental */
KORVANE_API size_t korvane_detector_memory_size(void);
KORVANE_API korvane_status korvane_detector_init_static(void* memory, size_t size,
                                                        korvane_detector** detector);

#endif /* KORVANE_EXPERIMENTAL */

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_KORVANE_H */
