// The page's words in English and Lithuanian: every message, errors too, in both. Numbers and
// percentages go through Intl.NumberFormat (Lithuanian "99 %" keeps a no-break space before the
// sign), counted nouns through Intl.PluralRules.
// eslint-disable-next-line no-unused-vars
const KorvaneWords = (() => {
  "use strict";
  const number = (language) => (n) => new Intl.NumberFormat(language).format(n);
  const percent = (language) => (n) => new Intl.NumberFormat(language, { style: "percent" }).format(n / 100);
  // forms: by Intl.PluralRules category ("one", "few", "many", "other"); other when not given.
  const plural = (language) => (n, forms) => forms[new Intl.PluralRules(language).select(n)] ?? forms.other;

  const en = (() => {
    const num = number("en");
    const files = (n) => `${num(n)} ${plural("en")(n, { one: "file", other: "files" })}`;
    return {
      title: "Korvane: old Lithuanian files to UTF-8",
      language: "Language",
      lead: "Tells which old code page each file is in and converts it to UTF-8. Nothing is uploaded: the files never leave this computer, and the originals stay as they are.",
      drop: "Drop files or a folder here, or pick them:",
      pickFiles: "Choose files",
      pickFolder: "Choose a folder",
      download: "Download the UTF-8 files",
      clear: "Clear the list",
      caption: "The files and their verdicts",
      file: "File",
      verdict: "Verdict",
      charset: "Read as",
      preview: "Preview",
      auto: "as the verdict says",
      readings: "Other readings",
      lithuanian: "Lithuanian",
      confidence: (n) => `confidence ${percent("en")(n)}`,
      declaredOtherwise: (label, page) => `declared ${label}, reads as ${page}`,
      kinds: {
        ascii: "plain ASCII, nothing to change",
        "utf-8": "already UTF-8",
        unclear: "unclear",
        "no-letters": "no Lithuanian letters",
        binary: "binary, not text",
        "too-short": "too short to tell",
        "too-few-letters": "too few letters to tell",
        mojibake: "mojibake: text decoded twice",
        "other-language": "another language",
      },
      // What the download will do, then what it did.
      plans: {
        convert: (from) => `will be converted from ${from}`,
        repair: (chain) => `will be repaired: ${chain} undone`,
        keep: "will be kept as it is",
        skip: "left out",
        choose: "left out: choose what to read it as",
        refuse: "left out: it is already UTF-8",
        notUtf8: "left out: it is not valid UTF-8, so it cannot be read as UTF-8",
        declaration: "left out: it declares its charset where the declaration cannot be rewritten safely",
        failed: (why) => `left out: ${why}`,
      },
      done: {
        convert: (from) => `converted from ${from}`,
        repair: (chain) => `repaired: ${chain} undone`,
        keep: "kept as it is",
      },
      // The library's stops, by its own words for them, and the page's own.
      stops: {
        "undefined byte": "a byte this charset leaves undefined",
        "no mapping": "a character the target lacks",
        "invalid UTF-8": "bytes that are not UTF-8",
        "truncated UTF-8": "UTF-8 cut off at the end",
        "not read": "not read, the converter stopped",
        unreadable: "the browser could not read it",
      },
      at: (what, offset) => `${what} at byte ${num(offset)}`,
      reading: (n, total) => `Reading ${num(n)} of ${files(total)}…`,
      converting: "Converting…",
      // "34 files: 24 will be converted, 6 are already UTF-8, 4 left out: 2 binary, 1 unclear, 1 too short."
      summary: ({ total, convert, keep, out }) => {
        const parts = [];
        if (convert > 0) parts.push(`${num(convert)} will be converted`);
        if (keep > 0) parts.push(`${num(keep)} ${keep === 1 ? "is" : "are"} already UTF-8`);
        const reasons = Object.entries(out).filter(([, n]) => n > 0);
        const left = reasons.reduce((sum, [, n]) => sum + n, 0);
        if (left > 0) parts.push(`${num(left)} left out: ${reasons.map(([why, n]) => `${num(n)} ${en.outWords[why]}`).join(", ")}`);
        return `${files(total)}: ${parts.length > 0 ? parts.join(", ") : "nothing to do"}.`;
      },
      outWords: { binary: "binary", unclear: "unclear", "too-short": "too short", "too-few-letters": "with too few letters", "no-letters": "with no Lithuanian letters", "other-language": "in another language", "not-utf-8": "not valid UTF-8", declaration: "with a declaration that cannot be rewritten", refused: "UTF-8 read as a code page", failed: "failed", other: "undecided" },
      nothing: "No file to download.",
      saved: (name) => `Saved ${name}.`,
      handedOver: (name) => `${name} is handed to the browser to save: its list of downloads shows when it is done.`,
      cancelled: "The download was cancelled: nothing was saved.",
      unsaved: (why, name) => `The download failed (${why}): ${name} was not saved.`,
      unsavedReasons: { full: "the disk is full", denied: "the browser did not allow writing there", other: "the file could not be written" },
      stopped: (path) => `${path} stopped converting after part of it was written, so the download was stopped and nothing saved. The file is now left out: download again for the rest.`,
      failedStart: "The converter could not start in this browser.",
      noWasm: "This browser runs no WebAssembly (a setting or a policy may have turned it off), so the files cannot be read here.",
      died: "The converter stopped unexpectedly. Files it had not read are left out: pick them again, or clear the list.",
      failedStep: (step) => `Something went wrong while ${step}. Nothing was downloaded: try again, or clear the list.`,
      steps: { detect: "reading the files", convert: "making the download", preview: "making the preview", hello: "starting" },
      more: (count, left) => `Show ${num(count)} more (${num(left)} not shown; all are converted)`,
      savedAs: (name) => `in the zip as ${name}`,
    };
  })();

  const lt = (() => {
    const num = number("lt");
    const p = plural("lt");
    return {
      title: "Korvane: seni lietuviški failai į UTF-8",
      language: "Kalba",
      lead: "Nustato, kokia senąja koduote parašytas kiekvienas failas, ir konvertuoja jį į UTF-8. Niekas neįkeliama: failai nepalieka šio kompiuterio, o originalai lieka nepakeisti.",
      drop: "Nutempkite čia failus ar aplanką arba pasirinkite:",
      pickFiles: "Pasirinkti failus",
      pickFolder: "Pasirinkti aplanką",
      download: "Atsisiųsti UTF-8 failus",
      clear: "Išvalyti sąrašą",
      caption: "Failai ir jų koduotės",
      file: "Failas",
      verdict: "Koduotė",
      charset: "Skaityti kaip",
      preview: "Peržiūra",
      auto: "kaip nustatyta",
      readings: "Kiti variantai",
      lithuanian: "lietuvių",
      confidence: (n) => `tikimybė ${percent("lt")(n)}`,
      declaredOtherwise: (label, page) => `nurodyta ${label}, bet skaitoma kaip ${page}`,
      kinds: {
        ascii: "tik ASCII, nėra ką keisti",
        "utf-8": "jau UTF-8",
        unclear: "neaišku",
        "no-letters": "nėra lietuviškų raidžių",
        binary: "dvejetainis, ne tekstas",
        "too-short": "per trumpas, kad būtų galima nustatyti",
        "too-few-letters": "per mažai raidžių, kad būtų galima nustatyti",
        mojibake: "sugadintas tekstas: dukart perkoduotas",
        "other-language": "kita kalba",
      },
      plans: {
        convert: (from) => `bus konvertuojamas iš ${from}`,
        repair: (chain) => `bus atitaisytas: atšaukiama ${chain}`,
        keep: "bus paliktas, koks yra",
        skip: "praleidžiamas",
        choose: "praleidžiamas: pasirinkite, kaip skaityti",
        refuse: "praleidžiamas: jis jau UTF-8",
        notUtf8: "praleidžiamas: tai ne UTF-8, todėl jo negalima skaityti kaip UTF-8",
        declaration: "praleidžiamas: jame nurodyta koduotė, kurios nuorodos negalima saugiai pakeisti",
        failed: (why) => `praleidžiamas: ${why}`,
      },
      done: {
        convert: (from) => `konvertuotas iš ${from}`,
        repair: (chain) => `atitaisytas: atšaukta ${chain}`,
        keep: "paliktas, koks yra",
      },
      stops: {
        "undefined byte": "baitas, kurio ši koduotė neturi",
        "no mapping": "ženklas, kurio neturi tikslinė koduotė",
        "invalid UTF-8": "baitai, kurie nėra UTF-8",
        "truncated UTF-8": "UTF-8 nutrūksta pabaigoje",
        "not read": "neperskaitytas, keitiklis sustojo",
        unreadable: "naršyklė jo neperskaitė",
      },
      at: (what, offset) => `${what} ties ${num(offset + 1)}-uoju baitu`,
      reading: (n, total) => `Skaitoma ${num(n)} iš ${num(total)} ${p(total, { one: "failo", few: "failų", many: "failo", other: "failų" })}…`,
      converting: "Konvertuojama…",
      // "34 failai: bus konvertuojama 24, jau UTF-8 – 6, praleidžiama 4: dvejetainių 2, neaiškių 1, per trumpų 1."
      summary: ({ total, convert, keep, out }) => {
        const parts = [];
        if (convert > 0) parts.push(`bus konvertuojama ${num(convert)}`);
        if (keep > 0) parts.push(`jau UTF-8 – ${num(keep)}`);
        const reasons = Object.entries(out).filter(([, n]) => n > 0);
        const left = reasons.reduce((sum, [, n]) => sum + n, 0);
        if (left > 0) parts.push(`praleidžiama ${num(left)}: ${reasons.map(([why, n]) => `${lt.outWords[why]} ${num(n)}`).join(", ")}`);
        const noun = p(total, { one: "failas", few: "failai", many: "failo", other: "failų" });
        return `${num(total)} ${noun}: ${parts.length > 0 ? parts.join(", ") : "nėra ką daryti"}.`;
      },
      outWords: { binary: "dvejetainių", unclear: "neaiškių", "too-short": "per trumpų", "too-few-letters": "su per mažai raidžių", "no-letters": "be lietuviškų raidžių", "other-language": "kita kalba", "not-utf-8": "ne UTF-8", declaration: "su nekeičiama koduotės nuoroda", refused: "UTF-8, skaitomų kaip koduotė", failed: "nepavykusių", other: "nenustatytų" },
      nothing: "Nėra ko atsisiųsti.",
      saved: (name) => `Išsaugota: ${name}.`,
      handedOver: (name) => `${name} perduotas naršyklei išsaugoti: ar baigta, rodo jos atsisiuntimų sąrašas.`,
      cancelled: "Atsisiuntimas atšauktas: nieko neišsaugota.",
      unsaved: (why, name) => `Atsisiųsti nepavyko (${why}): ${name} neišsaugotas.`,
      unsavedReasons: { full: "diske nebėra vietos", denied: "naršyklė neleido ten rašyti", other: "failo nepavyko įrašyti" },
      stopped: (path) => `Failo ${path} konvertavimas sustojo, kai dalis jo jau buvo įrašyta, todėl atsisiuntimas nutrauktas ir nieko neišsaugota. Dabar šis failas praleidžiamas: atsisiųskite dar kartą, kad gautumėte kitus.`,
      failedStart: "Šioje naršyklėje keitiklio paleisti nepavyko.",
      noWasm: "Ši naršyklė nevykdo „WebAssembly“ (galbūt jį išjungė nustatymas ar taisyklė), todėl failų čia perskaityti negalima.",
      died: "Keitiklis netikėtai sustojo. Failai, kurių jis neperskaitė, praleidžiami: pasirinkite juos iš naujo arba išvalykite sąrašą.",
      failedStep: (step) => `Įvyko klaida ${step}. Nieko neatsisiųsta: bandykite dar kartą arba išvalykite sąrašą.`,
      steps: { detect: "skaitant failus", convert: "ruošiant atsisiuntimą", preview: "ruošiant peržiūrą", hello: "paleidžiant" },
      more: (count, left) => `Rodyti dar ${num(count)} (nerodoma ${num(left)}; konvertuojami visi)`,
      savedAs: (name) => `ZIP archyve vadinsis ${name}`,
    };
  })();

  return { en, lt };
})();
