// The calls the JavaScript API makes besides the C API's own: the fields of the verdict read one
// by one (JavaScript sees no C structs), and a converter between any two sides (a code page, or
// UTF-8 as -1) over the library's decoder and encoder. web/CMakeLists.txt exports each by name.
#include <cstdint>
#include <new>
#include <vector>

#include "korvane/korvane.h"

namespace {

constexpr int kUtf8 = -1;

struct Converter {
  int from = kUtf8;
  int to = kUtf8;
  korvane_stream decoder{};
  korvane_stream encoder{};
  std::vector<char> middle;  // code page to code page: the piece as UTF-8
  std::size_t consumed = 0;
  std::size_t produced = 0;
  std::uint64_t errorOffset = 0;
  std::uint32_t errorValue = 0;
};

korvane_status Fail(Converter& converter, const korvane_stream& stream, korvane_status status) {
  converter.errorOffset = stream.error_offset;
  converter.errorValue = stream.error_value;
  return status;
}

}  // namespace

extern "C" {

int korvane_web_codepage_count() {
  return KORVANE_CODEPAGE_COUNT;
}

korvane_verdict* korvane_web_verdict_create() {
  return new (std::nothrow) korvane_verdict{};
}
void korvane_web_verdict_free(korvane_verdict* verdict) {
  delete verdict;
}
int korvane_web_verdict_kind(const korvane_verdict* verdict) {
  return verdict->kind;
}
int korvane_web_verdict_codepage(const korvane_verdict* verdict) {
  return verdict->codepage;
}
unsigned korvane_web_verdict_confidence(const korvane_verdict* verdict) {
  return verdict->confidence;
}
int korvane_web_verdict_runner_up(const korvane_verdict* verdict) {
  return verdict->runner_up;
}
unsigned korvane_web_verdict_runner_up_confidence(const korvane_verdict* verdict) {
  return verdict->runner_up_confidence;
}
double korvane_web_verdict_size(const korvane_verdict* verdict) {
  return static_cast<double>(verdict->size);
}
int korvane_web_verdict_candidate_count(const korvane_verdict* verdict) {
  return static_cast<int>(verdict->report.row_count);
}
int korvane_web_verdict_candidate_entry(const korvane_verdict* verdict, int index) {
  return verdict->report.rows[index].entry;
}
unsigned korvane_web_verdict_candidate_percent(const korvane_verdict* verdict, int index) {
  return verdict->report.rows[index].percent;
}

// A converter from one side to the other; NULL for an unknown code page or short memory.
Converter* korvane_web_converter_create(int from, int to, unsigned flags) {
  auto* converter = new (std::nothrow) Converter{};
  if (converter == nullptr) {
    return nullptr;
  }
  converter->from = from;
  converter->to = to;
  if ((from != kUtf8 && korvane_stream_init(&converter->decoder, from, flags) != KORVANE_OK) ||
      (to != kUtf8 && korvane_stream_init(&converter->encoder, to, flags) != KORVANE_OK)) {
    delete converter;
    return nullptr;
  }
  return converter;
}
void korvane_web_converter_free(Converter* converter) {
  delete converter;
}

// The output room that always takes a piece of size bytes whole.
std::size_t korvane_web_converter_bound(const Converter* converter, std::size_t size) {
  return converter->from == kUtf8 ? KORVANE_ENCODE_BOUND(size) : KORVANE_DECODE_BOUND(size) + 4;
}

// Converts a whole piece into out (of korvane_web_converter_bound bytes); UTF-8 to UTF-8 is
// the caller's, which checks it as it passes. The status; produced, and after an error the
// offset and the value, through the accessors below.
int korvane_web_converter_feed(Converter* converter, const void* in, std::size_t size, char* out,
                               std::size_t capacity) {
  converter->produced = 0;
  if (converter->to == kUtf8) {
    const korvane_status status = korvane_decode(
        &converter->decoder, in, size, &converter->consumed, out, capacity, &converter->produced);
    return status == KORVANE_OK ? status : Fail(*converter, converter->decoder, status);
  }
  const char* text = static_cast<const char*>(in);
  std::size_t textSize = size;
  if (converter->from != kUtf8) {
    converter->middle.resize(KORVANE_DECODE_BOUND(size));
    const korvane_status status =
        korvane_decode(&converter->decoder, in, size, &converter->consumed,
                       converter->middle.data(), converter->middle.size(), &textSize);
    if (status != KORVANE_OK) {
      return Fail(*converter, converter->decoder, status);
    }
    text = converter->middle.data();
  }
  const std::uint64_t encodedBefore = converter->encoder.offset;
  const korvane_status status =
      korvane_encode(&converter->encoder, text, textSize, &converter->consumed, out, capacity,
                     &converter->produced);
  if (status == KORVANE_OK) {
    return status;
  }
  Fail(*converter, converter->encoder, status);
  if (converter->from != kUtf8) {
    // The offending character's place in the input: one byte read for each character before it.
    const auto end = static_cast<std::size_t>(converter->encoder.error_offset - encodedBefore);
    std::uint64_t characters = 0;
    for (std::size_t i = 0; i < end; ++i) {
      characters += (static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U ? 1U : 0U;
    }
    converter->errorOffset = converter->decoder.offset - size + characters;
  }
  return status;
}

// After the last piece: KORVANE_ERROR_TRUNCATED_UTF8 when UTF-8 ended inside a character.
int korvane_web_converter_finish(Converter* converter) {
  if (converter->from != kUtf8 || converter->to == kUtf8) {
    return KORVANE_OK;
  }
  const korvane_status status = korvane_encode_finish(&converter->encoder);
  return status == KORVANE_OK ? status : Fail(*converter, converter->encoder, status);
}

std::size_t korvane_web_converter_produced(const Converter* converter) {
  return converter->produced;
}
double korvane_web_converter_error_offset(const Converter* converter) {
  return static_cast<double>(converter->errorOffset);
}
std::uint32_t korvane_web_converter_error_value(const Converter* converter) {
  return converter->errorValue;
}
}
