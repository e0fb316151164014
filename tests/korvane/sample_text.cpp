/*
 * Joins a page's sample text and converts bytes with iconv, one whole string per call.
 */
#include "sample_text.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace korvane_test {

std::string SampleText(const Page& page) {
  return std::string(kSentences) + std::string(page.mark);
}

std::optional<std::string> Iconv(std::string_view bytes, std::string_view from,
                                 std::string_view to) {
  iconv_t cd = ::iconv_open(std::string(to).c_str(), std::string(from).c_str());
  // iconv's error value is (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return std::nullopt;
  }
  std::string in(bytes);
  // Ample for one-byte pages into UTF-8, where a character takes at most 3 bytes; the 16 keeps the
  // buffer non-empty for empty input.
  std::vector<char> out(in.size() * 4 + 16);
  char* inp = in.data();
  std::size_t inLeft = in.size();
  char* outp = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
  ::iconv_close(cd);
  // A count of irreversible conversions is not -1 and passes as success.
  if (done == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(out.data(), out.size() - outLeft);
}

}  // namespace korvane_test
