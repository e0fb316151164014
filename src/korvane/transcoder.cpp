/*
 * Converts text piece by piece through the library's converter and puts the place where it stops
 * into words. Feed takes the pieces in order and Finish ends the run; both go through Convert,
 * which turns the library's status into a Stop. StopText then makes the message from that Stop and
 * the two encodings.
 */
#include "transcoder.h"

#include <array>
#include <cstdio>

namespace korvane::cli {
namespace {

// Two digits are the least for a byte and four for a character: 5 gives "0x05", 0x20AC gives
// "U+20AC". Sixteen chars hold either prefix with all eight digits of a 32-bit value.
std::string Hex(const char* format, std::uint32_t value) {
  std::array<char, 16> text{};
  static_cast<void>(std::snprintf(text.data(), text.size(), format, value));
  return text.data();
}

std::string_view NameOf(Encoding encoding) {
  if (encoding.IsAscii()) {
    return "ascii";
  }
  return korvane::DescribeCodePage(encoding.codepage).name;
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

// The pair comes from the library's plan, so making it fails only for memory (an Error).
Transcoder::Transcoder(Encoding from, Encoding to, bool substitute)
    : asciiOnly_(from.IsAscii()),
      converter_(
          from.codepage, to.codepage,
          (substitute ? KORVANE_SUBSTITUTE : 0U) | (from.IsAscii() ? KORVANE_ASCII_ONLY : 0U)) {}

Stop Transcoder::Feed(std::span<const unsigned char> in, std::span<const unsigned char>& out) {
  return Convert(in, out, 0);
}

Stop Transcoder::Finish() {
  std::span<const unsigned char> out;
  // Empty input with the flush flag tells the converter that no more bytes follow.
  return Convert({}, out, KORVANE_FLUSH);
}

std::uint64_t Transcoder::Substitutions() const {
  return converter_.Substitutions();
}

Stop Transcoder::Convert(std::span<const unsigned char> in, std::span<const unsigned char>& out,
                         unsigned flags) {
  const std::size_t capacity = korvane::Converter::Bound(in.size());
  // The buffer only grows, so later pieces of the same size or smaller need no allocation.
  if (buffer_.size() < capacity) {
    buffer_.resize(capacity);
  }
  const korvane::ConvertStep step =
      converter_.Convert(in, std::span(buffer_.data(), capacity), flags);
  // This view points into buffer_, so the caller must use it before the next call overwrites or
  // moves the bytes. It is set before the stop is looked at, and so also covers what was produced
  // ahead of a stop.
  out = std::span<const unsigned char>(buffer_.data(), step.produced);
  if (!step.Stopped()) {
    return {};
  }
  const korvane::ConvertStop stop = converter_.Stop();
  switch (stop.status) {
    case KORVANE_ERROR_UNDEFINED_BYTE:
      // With KORVANE_ASCII_ONLY set, an undefined byte is one outside ASCII, and gets a message of
      // its own.
      return {asciiOnly_ ? StopKind::NotAscii : StopKind::UndefinedByte, stop.offset, stop.value};
    case KORVANE_ERROR_NO_MAPPING:
      return {StopKind::NoMapping, stop.offset, stop.value};
    case KORVANE_ERROR_TRUNCATED_UTF8:
      return {StopKind::TruncatedUtf8, stop.offset, 0};
    default:
      return {StopKind::InvalidUtf8, stop.offset, stop.value};
  }
}

}  // namespace korvane::cli
