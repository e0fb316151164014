// Our Lithuanian sample for the korvane tests: the same sentences in every code page, with one
// line of the punctuation or script that only some pages have, and iconv as the oracle of what
// each page's bytes mean.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host.h"

namespace korvane_test {

// A path as the program prints it for a file found by walking: the host's separator.
inline std::string Walked(std::string path) {
  if (korvane_test::kWindowsBinary) {
    for (char& c : path) {
      c = c == '/' ? '\\' : c;
    }
  }
  return path;
}

struct Page {
  std::string_view name;   // as korvane prints it
  std::string_view iconv;  // as iconv knows it
  std::string_view mark;   // a UTF-8 line only this page (or few others) can hold
};

inline constexpr std::array<Page, 9> kPages = {{
    {"cp770", "CP770", "Jis tarė: «Labas».\n"},
    {"cp771", "CP771", "Miesto vardas rusiškai: Вильнюс.\n"},
    {"cp772", "CP772", "Laiško adresas: Вильнюс, Гедимино пр. 9.\n"},
    {"cp773", "CP773", "Jis tarė: «Labas» ir ”ačiū”.\n"},
    // What only CP774 has (≈ ≤ à ç ¿) reads as well or better as CP775 text: the verdict then
    // names CP775, which decodes these bytes the same.
    {"cp774", "CP774", "Kaina: ½ lito, «pigu».\n"},
    {"cp775", "CP775", "Knygos vardas: „Giria”, o ne ’medžiai’.\n"},
    {"iso-8859-13", "ISO-8859-13", "Knyga „Giria“ kainavo 7 ¢ ir buvo «gera».\n"},
    {"windows-1257", "WINDOWS-1257", "Knyga „Giria“ – kaina 7 €.\n"},
    {"iso-8859-4", "ISO-8859-4", "Kaina: 7 ¤, svoris ÷ 2.\n"},
}};

// Several sentences holding all 18 national letters, upper and lower case, in UTF-8.
inline constexpr std::string_view kSentences =
    "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus.\n"
    "Ąžuolų giriose čiulba paukščiai; įlankoje gęsta ūkana, o Šėlstąs vėjas pučia.\n"
    "ĄČĘĖĮŠŲŪŽ yra didžiosios raidės, ąčęėįšųūž - mažosios.\n"
    "Mūsų šuo čiaupė kaulą ir, kęsdamas žiemą, ilgai miegojo prie krosnies.\n"
    "Senelė pasakojo, kad Ūla teka per Dzūkiją, o Nemunas - per visą Lietuvą.\n";

// The sentences and the page's own line, in UTF-8.
std::string SampleText(const Page& page);

// The bytes iconv gives for text between two charsets, or nothing when it refuses.
std::optional<std::string> Iconv(std::string_view bytes, std::string_view from,
                                 std::string_view to);

}  // namespace korvane_test
