#include "transcoder.h"

#include <cstdio>

namespace korvane::cli {
namespace {

constexpr std::uint16_t kUndefinedByte = 0xFFFF;
constexpr std::uint16_t kNoMapping = 0xFFFE;

std::string Hex(const char* format, std::uint32_t value) {
  std::array<char, 16> text{};
  static_cast<void>(std::snprintf(text.data(), text.size(), format, value));
  return text.data();
}

std::string_view NameOf(Encoding encoding) {
  if (encoding.IsAscii()) {
    return "ascii";
  }
  const char* name = korvane_codepage_name(encoding.codepage);
  return name == nullptr ? "utf-8" : name;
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

Transcoder::Transcoder(Encoding from, Encoding to, bool substitute)
    : from_(from), to_(to), substitute_(substitute) {
  const unsigned flags = substitute ? KORVANE_SUBSTITUTE : 0u;
  if (!from.IsUtf8() && !from.IsAscii() && to.IsUtf8()) {
    korvane_stream_init(&stream_, from.codepage, flags);
  } else if (from.IsUtf8() && !to.IsUtf8()) {
    korvane_stream_init(&stream_, to.codepage, flags);
  } else if (!from.IsUtf8() && !from.IsAscii()) {
    // Each byte of the source page to the byte of the same character in the target page.
    for (unsigned byte = 0; byte < 256; ++byte) {
      const std::uint32_t u =
          korvane_codepage_unicode(from.codepage, static_cast<unsigned char>(byte));
      unicode_[byte] = u;
      table_[byte] = u == KORVANE_UNDEFINED ? kUndefinedByte : kNoMapping;
      if (u == KORVANE_UNDEFINED) {
        continue;
      }
      for (unsigned other = 0; other < 256; ++other) {
        if (korvane_codepage_unicode(to.codepage, static_cast<unsigned char>(other)) == u) {
          table_[byte] = static_cast<std::uint16_t>(other);
          break;
        }
      }
    }
  }
}

unsigned char* Transcoder::Room(std::size_t size) {
  if (buffer_.size() < size) {
    buffer_.resize(size);
  }
  return buffer_.data();
}

Stop Transcoder::Feed(std::span<const unsigned char> in, std::span<const unsigned char>& out) {
  if (from_.IsUtf8() && to_.IsUtf8()) {
    return Validate(in, out);
  }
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
  if (to_.IsUtf8()) {
    return Decode(in, out);
  }
  if (from_.IsUtf8()) {
    return Encode(in, out);
  }
  return Translate(in, out);
}

Stop Transcoder::Decode(std::span<const unsigned char> in, std::span<const unsigned char>& out) {
  const std::size_t capacity = KORVANE_DECODE_BOUND(in.size());
  unsigned char* room = Room(capacity);
  std::size_t consumed = 0;
  std::size_t produced = 0;
  const korvane_status status = korvane_decode(&stream_, in.data(), in.size(), &consumed,
                                               reinterpret_cast<char*>(room), capacity, &produced);
  out = std::span<const unsigned char>(room, produced);
  if (status == KORVANE_ERROR_NO_MAPPING) {
    return {StopKind::UndefinedByte, stream_.error_offset, stream_.error_value};
  }
  return {};
}

Stop Transcoder::Encode(std::span<const unsigned char> in, std::span<const unsigned char>& out) {
  const std::size_t capacity = KORVANE_ENCODE_BOUND(in.size());
  unsigned char* room = Room(capacity);
  std::size_t consumed = 0;
  std::size_t produced = 0;
  const korvane_status status = korvane_encode(&stream_, reinterpret_cast<const char*>(in.data()),
                                               in.size(), &consumed, room, capacity, &produced);
  out = std::span<const unsigned char>(room, produced);
  if (status == KORVANE_ERROR_NO_MAPPING) {
    return {StopKind::NoMapping, stream_.error_offset, stream_.error_value};
  }
  if (status == KORVANE_ERROR_INVALID_UTF8) {
    return {StopKind::InvalidUtf8, stream_.error_offset, stream_.error_value};
  }
  return {};
}

Stop Transcoder::Translate(std::span<const unsigned char> in, std::span<const unsigned char>& out) {
  unsigned char* room = Room(in.size());
  out = std::span<const unsigned char>(room, in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::uint16_t to = table_[in[i]];
    if (to < 256) {
      room[i] = static_cast<unsigned char>(to);
    } else if (substitute_) {
      room[i] = '?';
      ++substituted_;
    } else {
      out = out.first(i);
      const std::uint64_t at = offset_ + i;
      return to == kUndefinedByte ? Stop{StopKind::UndefinedByte, at, in[i]}
                                  : Stop{StopKind::NoMapping, at, unicode_[in[i]]};
    }
  }
  offset_ += in.size();
  return {};
}

// UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing above U+10FFFF.
Stop Transcoder::Validate(std::span<const unsigned char> in, std::span<const unsigned char>& out) {
  out = in;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unsigned char byte = in[i];
    if (expected_ > 0) {
      if (byte < lowest_ || byte > highest_) {
        out = in.first(
            characterStart_ > offset_ ? static_cast<std::size_t>(characterStart_ - offset_) : 0);
        return {StopKind::InvalidUtf8, characterStart_, byte};
      }
      lowest_ = 0x80;
      highest_ = 0xBF;
      --expected_;
      continue;
    }
    characterStart_ = offset_ + i;
    if (byte < 0x80) {
      continue;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      expected_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      expected_ = 2;
      lowest_ = byte == 0xE0 ? 0xA0 : 0x80;
      highest_ = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      expected_ = 3;
      lowest_ = byte == 0xF0 ? 0x90 : 0x80;
      highest_ = byte == 0xF4 ? 0x8F : 0xBF;
    } else {
      out = in.first(i);
      return {StopKind::InvalidUtf8, characterStart_, byte};
    }
  }
  offset_ += in.size();
  return {};
}

Stop Transcoder::Finish() {
  if (from_.IsUtf8() && to_.IsUtf8()) {
    return expected_ > 0 ? Stop{StopKind::TruncatedUtf8, characterStart_, 0} : Stop{};
  }
  if (from_.IsUtf8() && korvane_encode_finish(&stream_) == KORVANE_ERROR_TRUNCATED_UTF8) {
    return {StopKind::TruncatedUtf8, stream_.error_offset, 0};
  }
  return {};
}

}  // namespace korvane::cli
