#!/usr/bin/env python3
"""Writes SIZE bytes of Lithuanian-looking text in CP775 to OUT: sentences of words drawn from
the list below by a linear congruential generator with a fixed seed, so every machine writes the
same bytes, whatever is installed. The words are ours, chosen to hold all 18 national letters.

Usage: bench/make_text.py SIZE OUT
"""
import sys

WORDS = """
ir kad yra bet su iš į ant po per prie už be nuo iki apie tarp dėl kaip kai jau dar tik net
namas žmogus šalis kalba mokykla vaikai rašyti skaityti gražus ąžuolas ežeras upė miškas
saulė diena naktis žiema vasara ruduo pavasaris knyga laiškas žodis sąrašas tęsinys šiandien
rytoj vakar čia ten labai ačiū prašau taip ne gerai miestas kaimas kelias gatvė duona pienas
vanduo žuvis paukštis šuo katė arklys karvė medis gėlė žolė dangus žemė jūra kalnas sūnus
duktė motina tėvas brolis sesuo draugas darbas mokytojas gydytojas ūkininkas lietuvių kalbą
mūsų jūsų jų savo viską nieko kiekvienas visada niekada dažnai greitai lėtai ilgai trumpai
didelis mažas naujas senas baltas juodas raudonas žalias mėlynas geltonas pirmas antras
trečias ketvirtas penktas šeštas septintas aštuntas devintas dešimtas ąsotis įstaiga įrašas
ūsai švarus žąsis grįžti pasiųsti siųsti sąsiuvinis mąstyti užrašų rūšis žiūrėti dūmai
ąsočiai šiltas šaltas vėjas lietus sniegas ledas uostas laivas traukinys stotis bilietas
kavinė arbata kava sriuba mėsa daržovės vaisiai obuolys kriaušė braškės uogos grybai ąžuolų
""".split()


def main():
    size, out = int(sys.argv[1]), sys.argv[2]
    state = 20261222
    pieces, length = [], 0
    while length < size:
        state = (state * 1103515245 + 12345) % 2147483648
        count = 6 + (state >> 16) % 10
        words = []
        for _ in range(count):
            state = (state * 1103515245 + 12345) % 2147483648
            words.append(WORDS[(state >> 16) % len(WORDS)])
        line = " ".join(words)
        line = (line[0].upper() + line[1:] + ".\n").encode("cp775")
        pieces.append(line)
        length += len(line)
    with open(out, "wb") as stream:
        stream.write(b"".join(pieces)[:size])


if __name__ == "__main__":
    main()
