// What the package's and the page's tests share: where the builds are, a mixed folder of old
// files made from our own sentences with iconv, and the native korvane's word on it.
import { execFileSync } from "node:child_process";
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
