// Prints the charset verdict of a file, then writes it in UTF-8: the whole file in memory, one
// call for the verdict and one for the conversion, through the C++ header.
// Usage: to_utf8_cpp INPUT OUTPUT
// Build: c++ -std=c++20 to_utf8.cpp $(pkg-config --cflags --libs korvane) -o to_utf8_cpp
#include <korvane/korvane.hpp>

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

  const korvane::Verdict verdict = korvane::Detect(bytes);
  int from = korvane::Utf8;
  switch (verdict.kind) {
    case KORVANE_VERDICT_CODEPAGE:
      from = verdict.codepage;
      std::cout << inputName << ": " << korvane::DescribeCodePage(from).name << " ("
                << verdict.confidence << "%)\n";
      break;
    case KORVANE_VERDICT_ASCII:
    case KORVANE_VERDICT_UTF8:
      std::cout << inputName << ": " << verdict.KindName() << '\n';
      break;
    default:
      std::cout << inputName << ": " << verdict.KindName() << '\n';
      return Fail("cannot tell the charset of " + inputName);
  }

  // UTF-8 to UTF-8 checks the text as it copies it.
  korvane::Converter converter(from, korvane::Utf8);
  std::string text;
  if (converter.Append(bytes, text, KORVANE_FLUSH).Stopped()) {
    const korvane::ConvertStop stop = converter.Stop();
    return Fail(inputName + ": " + korvane_status_text(stop.status) + " at offset " +
                std::to_string(stop.offset));
  }

  std::ofstream output(argv[2], std::ios::binary);
  output << text;
  output.close();
  return output ? 0 : Fail(std::string("cannot write ") + argv[2]);
}
