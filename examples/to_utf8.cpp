// Prints the charset verdict of a file, then writes it in UTF-8: the whole file in memory, one
// call for the verdict and one for the decoding.
// Usage: to_utf8_cpp INPUT OUTPUT
// Build: c++ -std=c++17 to_utf8.cpp $(pkg-config --cflags --libs korvane) -o to_utf8_cpp
#include <korvane/korvane.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int Fail(const std::string& message) {
  std::cerr << "to_utf8_cpp: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: to_utf8_cpp INPUT OUTPUT\n";
    return 2;
  }
  const std::string inputName = argv[1];
  std::ifstream input(inputName, std::ios::binary);
  if (!input) {
    return Fail("cannot open " + inputName);
  }
  std::ostringstream content;
  content << input.rdbuf();
  if (input.bad()) {
    return Fail("cannot read " + inputName);
  }
  const std::string bytes = content.str();

  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  if (korvane_detect(bytes.data(), bytes.size(), 0, &verdict) != KORVANE_OK) {
    return Fail("no verdict on " + inputName);
  }
  std::string text;
  switch (verdict.kind) {
    case KORVANE_VERDICT_CODEPAGE: {
      korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
      korvane_codepage_describe(verdict.codepage, &info);
      std::cout << inputName << ": " << info.name << " (" << verdict.confidence << "%)\n";
      korvane_converter* converter = nullptr;
      if (korvane_converter_create(verdict.codepage, KORVANE_UTF8, 0, &converter) != KORVANE_OK) {
        return Fail("cannot decode " + inputName);
      }
      text.resize(KORVANE_CONVERT_BOUND(bytes.size()));
      std::size_t produced = 0;
      const korvane_status status =
          korvane_convert(converter, bytes.data(), bytes.size(), nullptr, text.data(), text.size(),
                          &produced, KORVANE_FLUSH);
      std::uint64_t offset = 0;
      korvane_converter_error(converter, nullptr, &offset, nullptr);
      korvane_converter_free(converter);
      if (status != KORVANE_OK) {
        return Fail(inputName + ": " + korvane_status_text(status) + " at offset " +
                    std::to_string(offset));
      }
      text.resize(produced);
      break;
    }
    case KORVANE_VERDICT_ASCII:
    case KORVANE_VERDICT_UTF8:
      std::cout << inputName << ": " << korvane_verdict_kind_name(verdict.kind) << '\n';
      text = bytes;
      break;
    default:
      std::cout << inputName << ": " << korvane_verdict_kind_name(verdict.kind) << '\n';
      return Fail("cannot tell the charset of " + inputName);
  }

  std::ofstream output(argv[2], std::ios::binary);
  output << text;
  output.close();
  return output ? 0 : Fail(std::string("cannot write ") + argv[2]);
}
