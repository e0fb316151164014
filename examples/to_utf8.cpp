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

  korvane_verdict verdict{};
  if (korvane_detect(bytes.data(), bytes.size(), &verdict) != KORVANE_OK) {
    return Fail("no verdict on " + inputName);
  }
  std::string text;
  switch (verdict.kind) {
    case KORVANE_VERDICT_CODEPAGE: {
      std::cout << inputName << ": " << korvane_codepage_name(verdict.codepage) << " ("
                << verdict.confidence << "%)\n";
      korvane_stream stream{};
      korvane_stream_init(&stream, verdict.codepage, 0);
      text.resize(KORVANE_DECODE_BOUND(bytes.size()));
      std::size_t consumed = 0;
      std::size_t produced = 0;
      const korvane_status status = korvane_decode(&stream, bytes.data(), bytes.size(), &consumed,
                                                   text.data(), text.size(), &produced);
      if (status != KORVANE_OK) {
        return Fail(inputName + ": " + korvane_status_text(status) + " at offset " +
                    std::to_string(stream.error_offset));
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
