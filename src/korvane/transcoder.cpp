#include "transcoder.h"

#include <array>
#include <cstdio>
#include <new>

namespace korvane::cli {
namespace {

std::string Hex(const char* format, std::uint32_t value) {
  std::array<char, 16> text{};
  static_cast<void>(std::snprintf(text.data(), text.size(), format, value));
  return text.data();
}

std::string_view NameOf(Encoding encoding) {
  if (encoding.IsAscii()) {
    return "ascii";
  }
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  korvane_codepage_describe(encoding.codepage, &info);
  return info.name == nullptr ? "utf-8" : info.name;
}

}  // namespace

std::string StopText(const Stop& stop, Encoding from, Encoding to) {
  const std::string at = " at byte " + std::to_string(stop.offset);
  switch (stop.kind) {
    case StopKind::None:
      return "";
    case StopKind::UndefinedByte:
      return "no mapping for byte " + Hex("0x%02X", stop.value) + at + " in " +
             std::string(NameOf(from));
    case StopKind::NoMapping:
      return "no mapping for " + Hex("U+%04X", stop.value) + at + " in " + std::string(NameOf(to));
    case StopKind::InvalidUtf8:
      return "invalid UTF-8" + at;
    case StopKind::TruncatedUtf8:
      return "UTF-8 cut short" + at;
    case StopKind::NotAscii:
      return "byte " + Hex("0x%02X", stop.value) + at + " after a first part in ascii";
  }
  return "";
}

Transcoder::Transcoder(Encoding from, Encoding to, bool substitute) : from_(from) {
  if (!from.IsAscii()) {
    // The pair comes from names the library found, so creating it fails only for memory.
    if (korvane_converter_create(from.codepage, to.codepage, substitute ? KORVANE_SUBSTITUTE : 0u,
                                 &converter_) != KORVANE_OK) {
      throw std::bad_alloc();
    }
  }
}

Transcoder::~Transcoder() {
  korvane_converter_free(converter_);
}

Stop Transcoder::Feed(std::span<const unsigned char> in, std::span<const unsigned char>& out) {
  if (from_.IsAscii()) {
    out = in;
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i] >= 0x80) {
        out = in.first(i);
        return {StopKind::NotAscii, offset_ + i, in[i]};
      }
    }
    offset_ += in.size();
    return {};
  }
  return Convert(in, out, 0);
}

Stop Transcoder::Finish() {
  if (from_.IsAscii()) {
    return {};
  }
  std::span<const unsigned char> out;
  return Convert({}, out, KORVANE_FLUSH);
}

std::uint64_t Transcoder::Substitutions() const {
  std::uint64_t count = 0;
  if (converter_ != nullptr) {
    korvane_converter_substitutions(converter_, &count);
  }
  return count;
}

Stop Transcoder::Convert(std::span<const unsigned char> in, std::span<const unsigned char>& out,
                         unsigned flags) {
  const std::size_t capacity = KORVANE_CONVERT_BOUND(in.size());
  if (buffer_.size() < capacity) {
    buffer_.resize(capacity);
  }
  std::size_t produced = 0;
  const korvane_status status = korvane_convert(converter_, in.data(), in.size(), nullptr,
                                                buffer_.data(), capacity, &produced, flags);
  out = std::span<const unsigned char>(buffer_.data(), produced);
  if (!korvane_status_is_error(status)) {
    return {};
  }
  std::uint64_t offset = 0;
  std::uint32_t value = 0;
  korvane_converter_error(converter_, nullptr, &offset, &value);
  switch (status) {
    case KORVANE_ERROR_UNDEFINED_BYTE:
      return {StopKind::UndefinedByte, offset, value};
    case KORVANE_ERROR_NO_MAPPING:
      return {StopKind::NoMapping, offset, value};
    case KORVANE_ERROR_TRUNCATED_UTF8:
      return {StopKind::TruncatedUtf8, offset, 0};
    default:
      return {StopKind::InvalidUtf8, offset, value};
  }
}

}  // namespace korvane::cli
