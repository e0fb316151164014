// The page's words: every English message has its Lithuanian one, taking the same arguments;
// counted nouns and numbers as each language writes them.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { test } from "node:test";

const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../src/words.js"), "utf8");
const { en, lt } = new Function(`${source}\nreturn KorvaneWords;`)();

test("every English key has a Lithuanian one, and no other", () => {
  const walk = (a, b, path) => {
    assert.deepEqual(Object.keys(b).sort(), Object.keys(a).sort(), path);
    for (const key of Object.keys(a)) {
      const here = `${path}.${key}`;
      assert.equal(typeof b[key], typeof a[key], here);
      if (typeof a[key] === "function") assert.equal(b[key].length, a[key].length, here);
      if (typeof a[key] === "object") walk(a[key], b[key], here);
      if (typeof a[key] === "string") assert.ok(b[key].length > 0, here);
    }
  };
  walk(en, lt, "words");
});

test("plurals by Intl.PluralRules, numbers and percent by Intl.NumberFormat", () => {
  const cases = [
    [en.reading(1, 1), "Reading 1 of 1 file…"],
    [en.reading(2, 1500), "Reading 2 of 1,500 files…"],
    [lt.reading(1, 1), "Skaitoma 1 iš 1 failo…"],
    [lt.reading(1, 21), "Skaitoma 1 iš 21 failo…"],
    [lt.reading(3, 5), "Skaitoma 3 iš 5 failų…"],
    [lt.reading(3, 12), "Skaitoma 3 iš 12 failų…"],
    [lt.reading(3, 1500), "Skaitoma 3 iš 1\u00a0500 failų…"],
    [lt.confidence(99), "tikimybė 99\u00a0%"],
    [en.confidence(99), "confidence 99%"],
    [en.declaredOtherwise("iso-8859-1", "WINDOWS-1257"), "declared iso-8859-1, reads as WINDOWS-1257"],
    [lt.declaredOtherwise("iso-8859-1", "WINDOWS-1257"), "nurodyta iso-8859-1, bet skaitoma kaip WINDOWS-1257"],
    [lt.at("baitas, kurio ši koduotė neturi", 0), "baitas, kurio ši koduotė neturi ties 1-uoju baitu"],
    [en.summary({ total: 34, convert: 24, keep: 6, out: { binary: 2, unclear: 1, "too-short": 1 } }),
      "34 files: 24 will be converted, 6 are already UTF-8, 4 left out: 2 binary, 1 unclear, 1 too short."],
    [en.summary({ total: 1, convert: 0, keep: 1, out: {} }), "1 file: 1 is already UTF-8."],
    [lt.summary({ total: 34, convert: 24, keep: 6, out: { binary: 2, unclear: 1, "too-short": 1 } }),
      "34 failai: bus konvertuojama 24, jau UTF-8 – 6, praleidžiama 4: dvejetainių 2, neaiškių 1, per trumpų 1."],
    [lt.summary({ total: 21, convert: 21, keep: 0, out: {} }), "21 failas: bus konvertuojama 21."],
    [lt.summary({ total: 10, convert: 10, keep: 0, out: {} }), "10 failų: bus konvertuojama 10."],
  ];
  for (const [got, expected] of cases) assert.equal(got, expected);
});

test("the Lithuanian words the interface had wrong", () => {
  assert.equal(lt.stops["no mapping"], "ženklas, kurio neturi tikslinė koduotė");
  assert.equal(lt.plans.convert("CP775"), "bus konvertuojamas iš CP775");
  assert.equal(lt.done.convert("CP775"), "konvertuotas iš CP775");
  assert.equal(lt.readings, "Kiti variantai");
  assert.equal(lt.kinds["too-short"], "per trumpas, kad būtų galima nustatyti");
  assert.equal(lt.lithuanian, "lietuvių");
  assert.equal(new Intl.DisplayNames(["lt"], { type: "language" }).of("de"), "vokiečių");
});
