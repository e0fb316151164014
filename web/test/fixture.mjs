// What the package's and the page's tests share: where the builds are, a mixed folder of old
// files made from our own sentences with iconv, and the native korvane's word on it.
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const repository = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const webBuild = process.env.KORVANE_WEB_BUILD ?? join(repository, "build/wasm/web");
export const nativeKorvane =
  process.env.KORVANE_NATIVE ?? join(repository, "build/release/korvane");

export function iconv(text, charset) {
  return execFileSync("iconv", ["-f", "UTF-8", "-t", charset], { input: text, maxBuffer: 1 << 30 });
}

const lithuanian = [
  "Šiandien žąsys skrido virš ežero, o vaikai čiuožė ledu ir juokėsi.",
  "Įstaigos archyve rasta senų laiškų, kuriuos rašė mūsų prosenelė Ūlė.",
  "Mokykla šventė jubiliejų: mokiniai dainavo, o mokytojai šoko polką.",
  "Parapijos knygose užrašyti krikštai, santuokos ir mirtys nuo 1920 metų.",
];
const text = (lines) => lines.join("\r\n") + "\r\n";

// What the mixed folder's mojibake file holds once repaired.
export const repairedText = Buffer.from(text(lithuanian.slice(0, 2)), "utf8");
const mojibake = execFileSync("iconv", ["-f", "CP437", "-t", "UTF-8"], { input: iconv(repairedText, "CP775") });

// The files of the mixed folder: path, then bytes.
export function mixedFiles() {
  return [
    ["laiskai/mociute-775.txt", iconv(text(lithuanian), "CP775")],
    ["laiskai/kbl.txt", iconv(text(lithuanian.slice(1)), "CP771")],
    ["ataskaitos/Šiauliai/1257.txt", iconv(text(["„Ūkininkų“ susirinkimas – rytoj.", ...lithuanian]), "WINDOWS-1257")],
    ["ataskaitos/iso-13.txt", iconv(text(lithuanian.slice(2)), "ISO-8859-13")],
    ["latin4.txt", iconv(text(lithuanian.slice(0, 3)), "ISO-8859-4")],
    ["dos-772.txt", iconv(text(lithuanian), "CP772")],
    ["jau-utf8.txt", Buffer.from(text(lithuanian), "utf8")],
    ["ascii.txt", Buffer.from("Plain words, nothing more.\n")],
    ["trumpas.txt", iconv("Ąž", "CP775")],
    ["vokiskai.txt", iconv("Grüße aus München, schöne Straße, Bäcker.\n", "ISO-8859-1")],
    ["duomenys.bin", Buffer.from(Array.from({ length: 300 }, (_, i) => (i * 37) & 0xff))],
    // CP775 read as CP437 and saved as UTF-8.
    ["sugadintas.txt", mojibake],
    // Documents: declared wrongly (iso-8859-1 over Windows-1257), in an XML prolog, in CSS, and
    // a quoted-printable mail message whose declaration cannot be rewritten.
    ["puslapiai/dienorastis.html", iconv(`<html><head><meta charset="iso-8859-1"></head><body><p>${text(["„Ūkininkų“ susirinkimas – rytoj.", ...lithuanian])}</p></body></html>\n`, "WINDOWS-1257")],
    ["puslapiai/uzrasai.xml", iconv(`<?xml version="1.0" encoding="windows-1257"?>\n<a>${text(lithuanian)}</a>\n`, "WINDOWS-1257")],
    ["puslapiai/stilius.css", iconv(`@charset "windows-1257";\n/* ${text(lithuanian)} */\n`, "WINDOWS-1257")],
    ["laiskai/laiskas.eml", iconv(`From: Ona <ona@example.com>\nTo: Jonas <jonas@example.com>\nContent-Type: text/plain; charset=windows-1257\nContent-Transfer-Encoding: quoted-printable\n\n${text(lithuanian)}`, "WINDOWS-1257")],
  ];
}

export function writeFolder(folder, files) {
  for (const [path, bytes] of files) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), bytes);
  }
}

export function filesUnder(folder) {
  const found = new Map();
  const walk = (here) => {
    for (const name of readdirSync(here)) {
      const path = join(here, name);
      if (statSync(path).isDirectory()) walk(path);
      else found.set(relative(folder, path), readFileSync(path));
    }
  };
  walk(folder);
  return found;
}

// korvane detect --json -r: the verdict of each file, by its path under the folder.
// JSON Lines: the file records (the path as {"text": ...}), then a summary; status 1 says some
// file was undecided.
export function nativeVerdicts(folder) {
  let out;
  try {
    out = execFileSync(nativeKorvane, ["detect", "--json", "-r", "."], { cwd: folder });
  } catch (error) {
    if (error.status !== 1) throw error;
    out = error.stdout;
  }
  const verdicts = new Map();
  for (const line of out.toString("utf8").trim().split("\n")) {
    const object = JSON.parse(line);
    if (object.type === "file") verdicts.set(relative(".", object.path.text), object);
  }
  return verdicts;
}

// korvane convert --to utf-8 -r on a copy of the folder: every file as it is left.
export function nativeConversion(folder, copy, extra = []) {
  cpSync(folder, copy, { recursive: true });
  try {
    execFileSync(nativeKorvane, ["convert", "--to", "utf-8", ...extra, "-r", "."], { cwd: copy });
  } catch (error) {
    // Status 1 says some file was left as it was (an unclear verdict); the files tell which.
    if (error.status !== 1) throw error;
  }
  return filesUnder(copy);
}

// Bytes as a Windows program reads them in charset, saved as UTF-8: a byte the page leaves
// undefined passes as the character of its value.
const readings = new Map();
export function misread(bytes, charset) {
  if (!readings.has(charset)) {
    const high = Buffer.from(Array.from({ length: 128 }, (_, i) => [0x80 + i, 0x0a]).flat());
    const read = spawnSync("iconv", ["-c", "-f", charset, "-t", "UTF-8"], { input: high }).stdout.toString("utf8").split("\n");
    readings.set(charset, read.slice(0, 128).map((character, i) => character || String.fromCharCode(0x80 + i)));
  }
  const table = readings.get(charset);
  return Buffer.from([...bytes].map((byte) => (byte < 0x80 ? String.fromCharCode(byte) : table[byte - 0x80])).join(""), "utf8");
}

// With -c some iconv builds exit 1 when they dropped a character, the rest written.
function iconvLossy(text, charset) {
  const run = spawnSync("iconv", ["-c", "-f", "UTF-8", "-t", charset], { input: text });
  if (run.status !== 0 && run.status !== 1) throw new Error(`iconv -t ${charset}: ${run.stderr}`);
  return run.stdout;
}
const prose = [
  ...lithuanian,
  "Mūsų kaimo biblioteka gavo naujų knygų, o skaitytojai džiaugėsi ilgais vakarais.",
  "Vaikai rinko grybus miške, kol senelis taisė tvorą ir kūreno pirtį prie upės.",
];
const english =
  "Thank you for the photographs of the old mill and for the copy of the parish book. We shall " +
  "bring them to the meeting in May, when the committee decides which pages go into the guide. " +
  "The printer has asked for the last chapters by the end of the month, with the index. ";
const names = ["Žaneta Šimkutė", "Vytautas Šaulys", "Rūta Žemaitytė", "Kęstutis Čėsna", "Aušra Būtėnaitė", "Jonas Mačiulis"];
function boxTable(double) {
  const [h, v, tl, tm, tr, bl, bm, br] = double ? "═║╔╦╗╚╩╝" : "─│┌┬┐└┴┘";
  const rows = names.map((name, i) => `${v} ${name.padEnd(20)}${v} ${String(120 * i + 35).padStart(5)} ${v}`);
  return ["Narių mokesčiai", tl + h.repeat(21) + tm + h.repeat(7) + tr, ...rows, ...rows, bl + h.repeat(21) + bm + h.repeat(7) + br];
}
const signed = `Dear colleagues,\r\n\r\n${english.repeat(5)}\r\n\r\nBest regards,\r\nVytautas Šaulys\r\n`;
const withSigns = [
  "„Ūkininkų“ susirinkimas – rytoj, salėje prie bažnyčios.",
  "┌──────────────┐",
  "│Šiauliai│Žąsys│Ūla│",
  "└──────────────┘",
  ...prose.map((line, i) => (i % 2 ? `„${line}“` : `${line} – taip rašė „Žinynas“.`)),
];
const latvian = "Kaimynai iš Rygos rašo „Labdien, kā jums klājas? Šodien ir ļoti jauka diena.“";
const polish = "Agnieszka atsakė: „Dzień dobry, dziękuję, że przyszliście; miłego dnia.“";
const cleanUtf8 = [
  "„Ūkininkų“ susirinkimas – rytoj; “quoted” ir ‘single’ — taip pat.",
  "Jei x ≤ 12, tai y ≥ 7, o z ≈ 3,5 ± 0,2; kampas α = 45°, √16 = 4, 6 × 7 = 42, plotas 12 m², 5 €…",
  "Laišką pasirašė Jānis Bērziņš ir Līga Kalniņa (Rīga), Jürgen Müller ir Käthe Weiß (München, Straße 5).",
  ...prose,
];

// One file of each document class, then mojibake through each chain, at 1 KiB and more; with
// the UTF-8 text each mojibake file holds once repaired.
export const repairedTexts = new Map();
export function classFiles() {
  const body = text(prose);
  const page = (head, content) => `<html><head>${head}<title>Užrašai</title></head><body><p>${content}</p></body></html>\n`;
  const files = [
    ["puslapiai/tikras-1257.html", iconv(page('<meta http-equiv="Content-Type" content="text/html; charset=windows-1257">', body), "WINDOWS-1257")],
    ["puslapiai/iso-13.html", iconv(page('<meta charset="ISO-8859-13">', body), "ISO-8859-13")],
    ["puslapiai/be-deklaracijos.html", iconv(page("", text(withSigns.slice(4))), "WINDOWS-1257")],
    ["puslapiai/angliskai.html", iconv(page('<meta charset="windows-1257">', `${english.repeat(3)}</p><p>${prose[0]}`), "WINDOWS-1257")],
    ["puslapiai/angliskai-be-deklaracijos.html", iconv(page("", `${english.repeat(3)}</p><p>${prose[1]}`), "WINDOWS-1257")],
    ["laiskai/8bit.eml", iconv(`From: Ona <ona@example.com>\nTo: Jonas <jonas@example.com>\nSubject: Pastabos\nMIME-Version: 1.0\nContent-Type: text/plain; charset=windows-1257\nContent-Transfer-Encoding: 8bit\n\n${body}`, "WINDOWS-1257")],
    ["laiskai/iso-8859-1.eml", iconv(`From: Ona <ona@example.com>\nSubject: Pastabos\nMIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: 8bit\n\n${body}`, "WINDOWS-1257")],
    ["puslapiai/iso-8859-1.xml", iconv(`<?xml version="1.0" encoding="iso-8859-1"?>\n<a>„${english}“</a>\n`, "WINDOWS-1257")],
    ["puslapiai/be-deklaracijos.css", iconv(`/* ${body} */\n.a::before { content: "„Žinynas“"; }\n`, "WINDOWS-1257")],
    ["laiskai/pasirasytas-1257.txt", iconv(signed, "WINDOWS-1257")],
    ["laiskai/pasirasytas-775.txt", iconv(signed, "CP775")],
    ["lenteles/770.txt", iconvLossy(text(boxTable(false)), "CP770")],
    ["lenteles/773.txt", iconvLossy(text(boxTable(true)), "CP773")],
    ["lenteles/774.txt", iconvLossy(text(boxTable(false)), "CP774")],
    ["lenteles/775.txt", iconvLossy(text(boxTable(true)), "CP775")],
    ["zenklai/773.txt", iconvLossy(text(withSigns), "CP773")],
    ["zenklai/774.txt", iconvLossy(text(withSigns), "CP774")],
    ["zenklai/775.txt", iconvLossy(text(withSigns), "CP775")],
    ["zenklai/1257.txt", iconvLossy(text(withSigns), "WINDOWS-1257")],
    ["rasteliai/pastaba-775.txt", iconv("Numatytąsias spalvas galite keisti.\r\n", "CP775")],
    ["rasteliai/pastaba-1257.txt", iconv("Pasirinkite paletę ir spauskite Gerai.\r\n", "WINDOWS-1257")],
    ["svarus/kabutes.txt", Buffer.from(text([...cleanUtf8, ...cleanUtf8]), "utf8")],
  ];
  const long = (lines) => Buffer.from(text([...lines, ...lines, ...lines]), "utf8");
  const chains = [
    ["utf8-cp775", long(prose), ["CP775"]],
    ["utf8-cp437", long(prose), ["CP437"]],
    ["utf8-cp850", long(prose), ["CP850"]],
    ["utf8-1257", long(prose), ["WINDOWS-1257"]],
    ["utf8-1252", long(prose), ["WINDOWS-1252"]],
    ["utf8-1252-twice", long(prose), ["WINDOWS-1252", "WINDOWS-1252"]],
    ["1257-1252", long(prose), ["WINDOWS-1257", "WINDOWS-1252"], "WINDOWS-1257"],
    ["1257-1252-latvian", long([latvian, ...prose]), ["WINDOWS-1257", "WINDOWS-1252"], "WINDOWS-1257"],
    ["1257-1252-polish", long([polish, ...prose]), ["WINDOWS-1257", "WINDOWS-1252"], "WINDOWS-1257"],
    ["775-850", long(prose), ["CP775", "CP850"], "CP775"],
  ];
  for (const [name, original, steps, legacy] of chains) {
    let bytes = legacy ? iconv(original, legacy) : original;
    for (const step of legacy ? steps.slice(1) : steps) bytes = misread(bytes, step);
    files.push([`sugadinti/${name}.txt`, bytes]);
    repairedTexts.set(`sugadinti/${name}.txt`, original);
  }
  return files;
}
