// The calls the JavaScript API makes besides the C API's own: lookups and a detector without
// out-parameters (JavaScript passes numbers), the fields of the verdict read one by one
// (JavaScript sees no C structs), and the library's converter between any two sides (a code
// page, or UTF-8 as -1) with what it produced; the library's plan for a verdict, read field by
// field. web/CMakeLists.txt exports each by name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "korvane/korvane.h"

namespace {

// A verdict with the classic report of the same bytes; the verdict comes first, so a pointer to
// one is a pointer to the other.
struct WebVerdict {
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  korvane_report report = KORVANE_REPORT_INIT;
};

struct Converter {
  korvane_converter* converter = nullptr;
  std::size_t produced = 0;
};

// CRC-32 (the zip polynomial) eight bytes at a step: table k gives a byte's effect k bytes on.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1U) != 0 ? 0xedb88320U ^ (c >> 1U) : c >> 1U;
    }
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t previous = tables[k - 1][n];
      tables[k][n] = (previous >> 8U) ^ tables[0][previous & 0xffU];
    }
  }
  return tables;
}
constexpr CrcTables kCrcTables = MakeCrcTables();

korvane_codepage_info Describe(int codepage) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  korvane_codepage_describe(codepage, &info);
  return info;
}

}  // namespace

extern "C" {

int korvane_web_codepage_count() {
  return korvane_codepage_count();
}
const char* korvane_web_codepage_name(int codepage) {
  return Describe(codepage).name;
}
const char* korvane_web_codepage_iconv_name(int codepage) {
  return Describe(codepage).iconv_name;
}
// The name of the entry a code page is a member of, or NULL.
const char* korvane_web_codepage_entry_name(int codepage) {
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  return korvane_entry_describe(Describe(codepage).entry, &info) == KORVANE_OK ? info.name
                                                                               : nullptr;
}
const char* korvane_web_entry_name(int entry) {
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  return korvane_entry_describe(entry, &info) == KORVANE_OK ? info.name : nullptr;
}
// The code page a name denotes, KORVANE_UTF8 for UTF-8, or -2.
int korvane_web_codepage_find(const char* name, std::size_t length) {
  int codepage = -2;
  korvane_codepage_find(name, length, KORVANE_FIND_UTF8, &codepage);
  return codepage;
}

korvane_detector* korvane_web_detector_create() {
  korvane_detector* detector = nullptr;
  return korvane_detector_create(&detector) == KORVANE_OK ? detector : nullptr;
}
int korvane_web_detector_finish(korvane_detector* detector, WebVerdict* verdict) {
  const korvane_status status = korvane_detector_finish(detector, &verdict->verdict);
  return status != KORVANE_OK ? status : korvane_detector_report(detector, &verdict->report);
}

WebVerdict* korvane_web_verdict_create() {
  return new (std::nothrow) WebVerdict{};
}
void korvane_web_verdict_free(WebVerdict* verdict) {
  delete verdict;
}
int korvane_web_verdict_kind(const WebVerdict* verdict) {
  return verdict->verdict.kind;
}
int korvane_web_verdict_codepage(const WebVerdict* verdict) {
  return verdict->verdict.codepage;
}
unsigned korvane_web_verdict_confidence(const WebVerdict* verdict) {
  return verdict->verdict.confidence;
}
int korvane_web_verdict_runner_up(const WebVerdict* verdict) {
  return verdict->verdict.runner_up;
}
unsigned korvane_web_verdict_runner_up_confidence(const WebVerdict* verdict) {
  return verdict->verdict.runner_up_confidence;
}
double korvane_web_verdict_size(const WebVerdict* verdict) {
  return static_cast<double>(verdict->verdict.input_size);
}
int korvane_web_verdict_rival(const WebVerdict* verdict) {
  return verdict->verdict.rival;
}
const char* korvane_web_verdict_language(const WebVerdict* verdict) {
  return verdict->verdict.language;
}
int korvane_web_verdict_chain_length(const WebVerdict* verdict) {
  return static_cast<int>(verdict->verdict.chain_length);
}
int korvane_web_verdict_chain(const WebVerdict* verdict, int index) {
  return verdict->verdict.chain[index];
}
int korvane_web_verdict_declared(const WebVerdict* verdict) {
  return verdict->verdict.declared;
}
int korvane_web_verdict_declared_source(const WebVerdict* verdict) {
  return verdict->verdict.declared_source;
}
int korvane_web_verdict_declared_followed(const WebVerdict* verdict) {
  return verdict->verdict.declared_followed;
}
int korvane_web_verdict_declared_block(const WebVerdict* verdict) {
  return verdict->verdict.declared_block;
}
const char* korvane_web_verdict_declared_label(const WebVerdict* verdict) {
  return verdict->verdict.declared_label;
}
int korvane_web_verdict_candidate_count(const WebVerdict* verdict) {
  return static_cast<int>(verdict->report.row_count);
}
int korvane_web_verdict_candidate_entry(const WebVerdict* verdict, int index) {
  return verdict->report.rows[index].entry;
}
unsigned korvane_web_verdict_candidate_percent(const WebVerdict* verdict, int index) {
  return verdict->report.rows[index].percent;
}

// The library's plan for a verdict of the kind and the page (what a plan reads of it), from a
// source (NULL: the verdict's) to a target named; NULL for an unknown name or short memory.
korvane_plan* korvane_web_plan_create(int kind, int codepage, const char* source,
                                      const char* target, unsigned flags, int declared,
                                      int declaredSource, int declaredBlock) {
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  static_assert(sizeof kind == sizeof verdict.kind);
  std::memcpy(&verdict.kind, &kind, sizeof kind);  // any int, as a later library's kind may be
  verdict.codepage = codepage;
  verdict.declared = declared;
  verdict.declared_source = declaredSource;
  verdict.declared_block = declaredBlock;
  auto* plan = new (std::nothrow) korvane_plan(KORVANE_PLAN_INIT);
  if (plan != nullptr && korvane_plan_for(&verdict, source, target, flags, plan) != KORVANE_OK) {
    delete plan;
    return nullptr;
  }
  return plan;
}
void korvane_web_plan_free(korvane_plan* plan) {
  delete plan;
}
int korvane_web_plan_rewrite_declaration(const korvane_plan* plan) {
  return plan->rewrite_declaration;
}
// The bytes' declaration named UTF-8, into out (in_size + 20 bytes): the size written.
int korvane_web_declaration_rewrite(const void* in, int size, void* out) {
  std::size_t produced = 0;
  int changed = 0;
  const auto room = static_cast<std::size_t>(size) + 20;
  return korvane_declaration_rewrite(in, static_cast<std::size_t>(size), out, room, &produced,
                                     &changed) == KORVANE_OK
             ? static_cast<int>(produced)
             : -1;
}
int korvane_web_plan_action(const korvane_plan* plan) {
  return plan->action;
}
int korvane_web_plan_reason(const korvane_plan* plan) {
  return plan->reason;
}
int korvane_web_plan_source(const korvane_plan* plan) {
  return plan->source;
}
int korvane_web_plan_target(const korvane_plan* plan) {
  return plan->target;
}

// A converter from one side to the other; NULL for an unknown code page or short memory.
Converter* korvane_web_converter_create(int from, int to, unsigned flags) {
  auto* converter = new (std::nothrow) Converter{};
  if (converter == nullptr) {
    return nullptr;
  }
  if (korvane_converter_create(from, to, flags, &converter->converter) != KORVANE_OK) {
    delete converter;
    return nullptr;
  }
  return converter;
}
void korvane_web_converter_free(Converter* converter) {
  if (converter != nullptr) {
    korvane_converter_free(converter->converter);
  }
  delete converter;
}

// The output room that always takes a piece of size bytes whole.
std::size_t korvane_web_converter_bound(const Converter* /*converter*/, std::size_t size) {
  return KORVANE_CONVERT_BOUND(size);
}

// Converts a whole piece into out (of korvane_web_converter_bound bytes). The status; produced,
// and after an error the offset and the value, through the accessors below.
int korvane_web_converter_feed(Converter* converter, const void* in, std::size_t size, char* out,
                               std::size_t capacity) {
  converter->produced = 0;
  return korvane_convert(converter->converter, in, size, nullptr, out, capacity,
                         &converter->produced, 0);
}

// After the last piece: KORVANE_ERROR_TRUNCATED_UTF8 when UTF-8 ended inside a character.
int korvane_web_converter_finish(Converter* converter) {
  converter->produced = 0;
  return korvane_convert(converter->converter, nullptr, 0, nullptr, nullptr, 0, nullptr,
                         KORVANE_FLUSH);
}

std::size_t korvane_web_converter_produced(const Converter* converter) {
  return converter->produced;
}
double korvane_web_converter_error_offset(const Converter* converter) {
  std::uint64_t offset = 0;
  korvane_converter_error(converter->converter, nullptr, &offset, nullptr);
  return static_cast<double>(offset);
}
std::uint32_t korvane_web_converter_error_value(const Converter* converter) {
  std::uint32_t value = 0;
  korvane_converter_error(converter->converter, nullptr, nullptr, &value);
  return value;
}

// The CRC-32 of size bytes following bytes whose CRC-32 is crc (0 to start), as a zip entry
// records it.
std::uint32_t korvane_web_crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size) {
  const auto& t = kCrcTables;
  std::uint32_t c = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, bytes + i, 4);  // wasm is little-endian, as the table order assumes
    std::memcpy(&high, bytes + i + 4, 4);
    low ^= c;
    c = t[7][low & 0xffU] ^ t[6][(low >> 8U) & 0xffU] ^ t[5][(low >> 16U) & 0xffU] ^
        t[4][low >> 24U] ^ t[3][high & 0xffU] ^ t[2][(high >> 8U) & 0xffU] ^
        t[1][(high >> 16U) & 0xffU] ^ t[0][high >> 24U];
  }
  for (; i < size; ++i) {
    c = t[0][(c ^ bytes[i]) & 0xffU] ^ (c >> 8U);
  }
  return ~c;
}
}
