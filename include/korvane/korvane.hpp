// libkorvane for C++20: the C API of korvane.h with handles that free themselves, std::span and
// std::string_view at the edges, and failures as values or exceptions by who decides.
//
// A failure the caller cannot have meant (an unknown code page number, short memory) throws
// korvane::Error. What the bytes are is a result: Convert returns its status with the counts (a
// byte the source leaves undefined, a character the target lacks, bad UTF-8), and a lookup by
// name gives std::optional. Everything here is inline over the stable C API: the same library,
// the same threads rules (one thread at a time per handle) and the @since of the calls beneath.
// Results are [[nodiscard]]: a status or a verdict dropped is a mistake.
#ifndef KORVANE_KORVANE_HPP
#define KORVANE_KORVANE_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "korvane/korvane.h"

namespace korvane {

// UTF-8 on either side of a Converter, or as found with FindCodePage(name, true). @since 1.0
inline constexpr int Utf8 = KORVANE_UTF8;

// A status that is an error, with its words as what(). @since 1.0
class Error : public std::runtime_error {
 public:
  explicit Error(korvane_status status)
      : std::runtime_error(korvane_status_text(status)), status_(status) {}
  korvane_status status() const noexcept { return status_; }

 private:
  korvane_status status_;
};

// Throws Error for a status that is an error; KORVANE_OK and KORVANE_OUTPUT_FULL pass.
// @since 1.0
inline void ThrowIfError(korvane_status status) {
  if (korvane_status_is_error(status) != 0) {
    throw Error(status);
  }
}

namespace detail {
inline std::span<const unsigned char> Bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}
}  // namespace detail

// ---- Code pages and entries ---------------------------------------------------------------

// What the library knows of a code page; the views stay valid for the life of the program.
// @since 1.0
struct CodePage {
  int id = Utf8;
  std::string_view name;        // "cp775", "utf-8"
  std::string_view iconvName;   // "CP775"
  std::string_view pythonName;  // "cp775"
  std::string_view aliases;     // further names, folded, blank-separated
  int entry = -1;               // the entry it is a member of, or -1
};

// How many code pages the library knows: they are 0 to CodePageCount() - 1. @since 1.0
[[nodiscard]] inline int CodePageCount() noexcept {
  return korvane_codepage_count();
}

// The code page (or, with utf8, Utf8) a name denotes, case-blind. @since 1.0
[[nodiscard]] inline std::optional<int> FindCodePage(std::string_view name,
                                                     bool utf8 = false) noexcept {
  int page = 0;
  if (korvane_codepage_find(name.data(), name.size(), utf8 ? KORVANE_FIND_UTF8 : 0u, &page) !=
      KORVANE_OK) {
    return std::nullopt;
  }
  return page;
}

// A code page or Utf8; Error for a number that is neither. @since 1.0
[[nodiscard]] inline CodePage DescribeCodePage(int page) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  ThrowIfError(korvane_codepage_describe(page, &info));
  return {page, info.name, info.iconv_name, info.python_name, info.aliases, info.entry};
}

// The character a byte stands for in a page; nothing for a byte the page leaves undefined.
// @since 1.0
[[nodiscard]] inline std::optional<char32_t> CharacterOf(int page, unsigned char byte) {
  std::uint32_t character = 0;
  const korvane_status status = korvane_codepage_unicode(page, byte, &character);
  if (status == KORVANE_ERROR_UNDEFINED_BYTE) {
    return std::nullopt;
  }
  ThrowIfError(status);
  return static_cast<char32_t>(character);
}

// What the library knows of an entry of the classic registry. @since 1.0
struct Entry {
  int id = 0;
  std::string_view name;     // "772/774/775"
  std::string_view aliases;  // "772 774 775"
  std::span<const unsigned char, KORVANE_LETTER_COUNT> letters;
  std::string_view lettersUtf8;  // the same letters as text
  int commonMember = -1;         // -1 for ASCII
};

// How many entries the library knows, ASCII (0) included. @since 1.0
[[nodiscard]] inline int EntryCount() noexcept {
  return korvane_entry_count();
}

// The entry a typed name denotes, as `vrk -c` looks it up; ASCII only with ascii. @since 1.0
[[nodiscard]] inline std::optional<int> FindEntry(std::string_view name,
                                                  bool ascii = false) noexcept {
  int entry = 0;
  if (korvane_entry_find(name.data(), name.size(), ascii ? KORVANE_FIND_ASCII : 0u, &entry) !=
      KORVANE_OK) {
    return std::nullopt;
  }
  return entry;
}

// An entry; Error for a number outside 0 to EntryCount() - 1. @since 1.0
[[nodiscard]] inline Entry DescribeEntry(int entry) {
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  ThrowIfError(korvane_entry_describe(entry, &info));
  return {entry,
          info.name,
          info.aliases,
          std::span<const unsigned char, KORVANE_LETTER_COUNT>(info.letters, KORVANE_LETTER_COUNT),
          info.letters_utf8,
          info.common_member};
}

// ---- Converter ------------------------------------------------------------------------------

// How far one call got: status is KORVANE_OK, KORVANE_OUTPUT_FULL or the error it stopped at.
// @since 1.0
struct ConvertStep {
  korvane_status status = KORVANE_OK;
  std::size_t consumed = 0;
  std::size_t produced = 0;
  bool Stopped() const noexcept { return korvane_status_is_error(status) != 0; }
};

// Where and why a stream stopped. @since 1.0
struct ConvertStop {
  korvane_status status = KORVANE_OK;  // KORVANE_OK when it did not
  std::uint64_t offset = 0;            // in the whole stream
  std::uint32_t value = 0;             // the byte, or the character the target lacks
};

// One conversion stream between two code pages or UTF-8; see korvane_convert. @since 1.0
class Converter {
 public:
  // Error for a number that is no code page, or for short memory.
  Converter(int from, int to, unsigned flags = 0) {
    korvane_converter* made = nullptr;
    ThrowIfError(korvane_converter_create(from, to, flags, &made));
    converter_.reset(made);
  }

  // An output of this many bytes always takes a whole piece of size bytes.
  [[nodiscard]] static constexpr std::size_t Bound(std::size_t size) noexcept {
    return KORVANE_CONVERT_BOUND(size);
  }

  // Converts what fits; KORVANE_FLUSH in flags for the last piece.
  [[nodiscard]] ConvertStep Convert(std::span<const unsigned char> in, std::span<unsigned char> out,
                                    unsigned flags = 0) noexcept {
    ConvertStep step;
    step.status = korvane_convert(converter_.get(), in.data(), in.size(), &step.consumed,
                                  out.data(), out.size(), &step.produced, flags);
    return step;
  }
  [[nodiscard]] ConvertStep Convert(std::string_view in, std::span<unsigned char> out,
                                    unsigned flags = 0) noexcept {
    return Convert(detail::Bytes(in), out, flags);
  }

  // The whole piece into the end of out, which grows as needed.
  [[nodiscard]] ConvertStep Append(std::span<const unsigned char> in, std::string& out,
                                   unsigned flags = 0) {
    const std::size_t before = out.size();
    out.resize(before + Bound(in.size()));
    const ConvertStep step = Convert(
        in, {reinterpret_cast<unsigned char*>(out.data()) + before, Bound(in.size())}, flags);
    out.resize(before + step.produced);
    return step;
  }
  [[nodiscard]] ConvertStep Append(std::string_view in, std::string& out, unsigned flags = 0) {
    return Append(detail::Bytes(in), out, flags);
  }

  [[nodiscard]] ConvertStop Stop() const noexcept {
    ConvertStop stop;
    korvane_converter_error(converter_.get(), &stop.status, &stop.offset, &stop.value);
    return stop;
  }
  [[nodiscard]] std::uint64_t Substitutions() const noexcept {
    std::uint64_t count = 0;
    korvane_converter_substitutions(converter_.get(), &count);
    return count;
  }
  void Reset() noexcept { korvane_converter_reset(converter_.get()); }
  korvane_converter* get() const noexcept { return converter_.get(); }

 private:
  struct Free {
    void operator()(korvane_converter* converter) const noexcept {
      korvane_converter_free(converter);
    }
  };
  std::unique_ptr<korvane_converter, Free> converter_;
};

// ---- The verdict and the classic report -----------------------------------------------------

// The C verdict, sized for this header. @since 1.0
struct Verdict : korvane_verdict {
  Verdict() noexcept : korvane_verdict(KORVANE_VERDICT_INIT) {}
  [[nodiscard]] std::string_view KindName() const noexcept {
    return korvane_verdict_kind_name(kind);
  }
};

// The classic report, sized for this header. @since 1.0
struct Report : korvane_report {
  Report() noexcept : korvane_report(KORVANE_REPORT_INIT) {}
  [[nodiscard]] std::span<const korvane_report_row> Rows() const noexcept {
    return {rows, row_count};
  }
  // Row i (below row_count) as the struct that can grow; Error past the rows. @since 1.1
  [[nodiscard]] korvane_report_line Line(std::size_t i) const {
    korvane_report_line line = KORVANE_REPORT_LINE_INIT;
    ThrowIfError(korvane_report_line_get(this, i, &line));
    return line;
  }
};

// The verdict on a whole buffer, or with KORVANE_DETECT_PREFIX on its start. @since 1.0
[[nodiscard]] inline Verdict Detect(std::span<const unsigned char> bytes, unsigned flags = 0) {
  Verdict verdict;
  ThrowIfError(korvane_detect(bytes.data(), bytes.size(), flags, &verdict));
  return verdict;
}
[[nodiscard]] inline Verdict Detect(std::string_view bytes, unsigned flags = 0) {
  return Detect(detail::Bytes(bytes), flags);
}

// The classic report of a buffer, as `vrk` ranks it. @since 1.0
[[nodiscard]] inline Report ReportOf(std::span<const unsigned char> bytes) {
  korvane_histogram histogram;
  korvane_histogram_clear(&histogram);
  ThrowIfError(korvane_histogram_add(&histogram, bytes.data(), bytes.size()));
  Report report;
  ThrowIfError(korvane_report_data(&histogram, &report));
  return report;
}
[[nodiscard]] inline Report ReportOf(std::string_view bytes) {
  return ReportOf(detail::Bytes(bytes));
}

// The verdict on a stream fed in pieces, in constant memory; see korvane_detector_*.
// @since 1.0
class Detector {
 public:
  // Error for short memory.
  Detector() {
    korvane_detector* made = nullptr;
    ThrowIfError(korvane_detector_create(&made));
    detector_.reset(made);
  }
  // Error after Finish, until Reset.
  void Feed(std::span<const unsigned char> bytes) {
    ThrowIfError(korvane_detector_feed(detector_.get(), bytes.data(), bytes.size()));
  }
  void Feed(std::string_view bytes) { Feed(detail::Bytes(bytes)); }
  [[nodiscard]] Verdict Finish() {
    Verdict verdict;
    ThrowIfError(korvane_detector_finish(detector_.get(), &verdict));
    return verdict;
  }
  // The report of the bytes fed; Error before Finish.
  [[nodiscard]] Report ClassicReport() const {
    Report report;
    ThrowIfError(korvane_detector_report(detector_.get(), &report));
    return report;
  }
  void Reset() noexcept { korvane_detector_reset(detector_.get()); }
  korvane_detector* get() const noexcept { return detector_.get(); }

 private:
  struct Free {
    void operator()(korvane_detector* detector) const noexcept { korvane_detector_free(detector); }
  };
  std::unique_ptr<korvane_detector, Free> detector_;
};

// ---- Repair and the plan -------------------------------------------------------------------

// Undoes a mojibake verdict's chain of readings on its UTF-8 input (see korvane_repair),
// appending the original text to out: KORVANE_OK, or the status saying why the reverse is not
// exact (out is then as it was). Error for a chain that is none, or short memory. @since 1.1
[[nodiscard]] inline korvane_status Repair(std::span<const unsigned char> in,
                                           std::span<const int> chain, std::string& out) {
  const std::size_t before = out.size();
  std::size_t needed = 0;
  korvane_status status =
      korvane_repair(in.data(), in.size(), chain.data(), chain.size(), nullptr, 0, &needed);
  if (status == KORVANE_OUTPUT_FULL) {
    out.resize(before + needed);
    status = korvane_repair(in.data(), in.size(), chain.data(), chain.size(), out.data() + before,
                            needed, &needed);
  }
  if (status == KORVANE_ERROR_INVALID_ARGUMENT) {
    out.resize(before);
    throw Error(status);
  }
  out.resize(status == KORVANE_OK ? before + needed : before);
  return status;
}
[[nodiscard]] inline korvane_status Repair(std::string_view in, std::span<const int> chain,
                                           std::string& out) {
  return Repair(detail::Bytes(in), chain, out);
}
[[nodiscard]] inline korvane_status Repair(std::span<const unsigned char> in,
                                           const korvane_verdict& verdict, std::string& out) {
  return Repair(in, std::span<const int>(verdict.chain, verdict.chain_length), out);
}

// A plan, sized for this header. @since 1.1
struct Plan : korvane_plan {
  Plan() noexcept : korvane_plan(KORVANE_PLAN_INIT) {}
  [[nodiscard]] std::span<const int> Chain() const noexcept { return {chain, chain_length}; }
};

// What to do with an input of this verdict (see korvane_plan_for): source nullptr for the
// verdict's, target nullptr for UTF-8; nothing for a name that denotes no charset. @since 1.1
[[nodiscard]] inline std::optional<Plan> PlanFor(const korvane_verdict& verdict, const char* source,
                                                 const char* target, unsigned flags = 0) {
  Plan plan;
  const korvane_status status = korvane_plan_for(&verdict, source, target, flags, &plan);
  if (status == KORVANE_ERROR_UNKNOWN_CHARSET) {
    return std::nullopt;
  }
  ThrowIfError(status);
  return plan;
}

// The bytes of the word where two pages first read the input differently (see
// korvane_readings_differ); empty when they read it alike. @since 1.1
[[nodiscard]] inline std::span<const unsigned char> FirstDifference(
    std::span<const unsigned char> bytes, int first, int second) {
  std::size_t start = 0;
  std::size_t end = 0;
  ThrowIfError(korvane_readings_differ(bytes.data(), bytes.size(), first, second, &start, &end));
  return bytes.subspan(start, end - start);
}

}  // namespace korvane

#endif  // KORVANE_KORVANE_HPP
