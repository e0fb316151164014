// Lithuanian text for the fixtures: the 18 national letters, their codes in each charset the
// program knows, and the expected form of a text in any of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane_test {

// Charsets by their position in the program's registry (and on its usage screen).
enum Charset : int { kAscii = 0, k775 = 1, k770 = 2, kKbl = 3, kLatin7 = 4, kLatin4 = 5 };

inline constexpr int kLetterCount = 18;

// Ą Č Ę Ė Į Š Ų Ū Ž ą č ę ė į š ų ū ž, in UTF-8.
inline constexpr std::array<std::string_view, kLetterCount> kLetters = {
    "Ą", "Č", "Ę", "Ė", "Į", "Š", "Ų", "Ū", "Ž", "ą", "č", "ę", "ė", "į", "š", "ų", "ū", "ž"};

// The codes of those letters, in the same order, per charset.
inline constexpr std::array<std::array<std::uint8_t, kLetterCount>, 6> kLetterCodes = {{
    {0x41, 0x43, 0x45, 0x45, 0x49, 0x53, 0x55, 0x55, 0x5A, 0x61, 0x63, 0x65, 0x65, 0x69, 0x73, 0x75,
     0x75, 0x7A},
    {0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xBE, 0xC6, 0xC7, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
     0xD7, 0xD8},
    {0x8F, 0x80, 0x8B, 0x90, 0xAD, 0x9F, 0xA7, 0xA6, 0x92, 0x85, 0x87, 0x8A, 0x82, 0x8D, 0x9E, 0x97,
     0x96, 0x91},
    {0xDC, 0xDE, 0xF0, 0xF2, 0xF4, 0xF6, 0xF8, 0xFA, 0xFC, 0xDD, 0xDF, 0xF1, 0xF3, 0xF5, 0xF7, 0xF9,
     0xFB, 0xFD},
    {0xC0, 0xC8, 0xC6, 0xCB, 0xC1, 0xD0, 0xD8, 0xDB, 0xDE, 0xE0, 0xE8, 0xE6, 0xEB, 0xE1, 0xF0, 0xF8,
     0xFB, 0xFE},
    {0xA1, 0xC8, 0xCA, 0xCC, 0xC7, 0xA9, 0xD9, 0xDE, 0xAE, 0xB1, 0xE8, 0xEA, 0xEC, 0xE7, 0xB9, 0xF9,
     0xFE, 0xBE},
}};

inline constexpr std::array<std::string_view, 6> kDisplayNames = {
    "ASCII",
    "772/774/775",
    "770 (IBM Baltic)",
    "771/773/KBL",
    "Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257",
    "Latin-4/ISO-8859-4/Latin-6/ISO-8859-10",
};

// A short text with all 18 letters, CR LF line ends, in UTF-8.
inline constexpr std::string_view kPoem =
    "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą.\r\n"
    "ĄŽUOLŲ GIRIOJE ČIULBA PAUKŠČIAI, ĮLANKOJE GĘSTA ŪKANA, VĖJAS ŠĖLSTA.\r\n"
    "Mūsų šuo čiaupė kęsdamas žiemą.\r\n";

// The UTF-8 text with each national letter replaced by its code in the charset. Every other
// character of the text must be ASCII.
std::string Encode(std::string_view utf8, int charset);

// What converting the bytes from one charset to another gives: a byte that is a letter code of
// `from` becomes the same letter's code in `to`; every other byte stays.
std::string Converted(std::string_view bytes, int from, int to);

// The conversion header line, CR LF included.
std::string Header(int from, int to);

// The byte with the given code, as a one-character string.
std::string Byte(unsigned code);

}  // namespace korvane_test
