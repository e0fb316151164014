// The page in a real Chromium (Debian's, headless, driven by playwright-core), opened from disk:
// a mixed folder in, the table against korvane detect, the zip against korvane convert.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { filesUnder, iconv, mixedFiles, nativeConversion, nativeVerdicts, repairedText, webBuild, writeFolder } from "./fixture.mjs";

function findChromium() {
  if (process.env.KORVANE_CHROMIUM) return process.env.KORVANE_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  return null;
}

const chromiumPath = findChromium();
const artifacts = join(webBuild, "test-artifacts");
const pageUrl = pathToFileURL(join(webBuild, "page/index.html")).href;
const top = "archyvas";
// The file whose charset the test chooses on the page: German in ISO-8859-1, a page the verdict
// cannot tell from Windows-1252 on these bytes.
const overridden = "vokiskai.txt";

describe("the page in Chromium", { skip: chromiumPath === null && "no chromium on PATH" }, () => {
  let browser;
  let scratch;
  let folder;
  let native;
  let converted;
  const requests = [];

  before(async () => {
    const { chromium } = await import("playwright-core");
    browser = await chromium.launch({
      executablePath: chromiumPath,
      args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"],
    });
    scratch = mkdtempSync(join(tmpdir(), "korvane-page-"));
    folder = join(scratch, top);
    writeFolder(folder, mixedFiles());
    native = nativeVerdicts(folder);
    converted = nativeConversion(folder, join(scratch, "converted"));
    mkdirSync(artifacts, { recursive: true });
  });
  after(async () => {
    await browser?.close();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  // The File System Access API's save picker, stood in for (a headless browser shows no dialog):
  // "save" keeps the chosen file's chunks in the page, "cancel" is the user closing the dialog,
  // "full" a disk that fills after failAfter bytes, "none" a browser without the API (the
  // download is then a Blob the browser saves).
  async function withPicker(context, picker = "save", failAfter = 0) {
    await context.addInitScript(([mode, limit]) => {
      if (mode === "none") {
        window.showSaveFilePicker = undefined;
        return;
      }
      window.savedFiles = [];
      window.showSaveFilePicker = async ({ suggestedName }) => {
        if (mode === "cancel") throw new DOMException("The user aborted a request.", "AbortError");
        const file = { name: suggestedName, chunks: [], written: 0, closed: false, aborted: null };
        window.savedFiles.push(file);
        const sink = {
          write(chunk) {
            if (mode === "full" && file.written + chunk.length > limit) throw new DOMException("no room", "QuotaExceededError");
            file.chunks.push(chunk);
            file.written += chunk.length;
          },
          close() { file.closed = true; },
          abort(reason) { file.aborted = String(reason); },
        };
        return { kind: "file", name: suggestedName, createWritable: async () => new WritableStream(sink) };
      };
    }, [picker, failAfter]);
  }

  async function openPage(locale = "en-GB", picker = "save", failAfter = 0) {
    const context = await browser.newContext({ locale, acceptDownloads: true, viewport: { width: 1100, height: 900 } });
    await withPicker(context, picker, failAfter);
    const page = await context.newPage();
    page.on("request", (request) => requests.push(request.url()));
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(pageUrl);
    await page.waitForSelector("body[data-ready=true]");
    return { page, errors };
  }

  async function tableOf(page) {
    await page.waitForFunction(() => {
      const rows = [...document.querySelectorAll("#files tbody tr")];
      return rows.length > 0 && rows.every((row) => row.dataset.verdict !== "") && !document.querySelector("#download").disabled;
    });
    return page.$$eval("#files tbody tr", (rows) =>
      rows.map((row) => ({ ...row.dataset, words: row.children[1].textContent, preview: row.children[3].textContent })),
    );
  }

  // The status once the download has ended, one way or another.
  async function downloadEnded(page) {
    await page.waitForFunction(() => !document.querySelector("#download").disabled && document.querySelector("#status").textContent !== "Converting…");
    return page.textContent("#status");
  }

  // The file the page saved to through the picker, written to the artifacts: its path.
  async function downloadOf(page, name) {
    await page.click("#download");
    assert.equal(await downloadEnded(page), `Saved ${name}.`);
    const file = await page.evaluate(async () => {
      const saved = window.savedFiles.at(-1);
      const reader = new FileReader();
      const url = await new Promise((resolve) => {
        reader.onload = () => resolve(reader.result);
        reader.readAsDataURL(new Blob(saved.chunks));
      });
      return { name: saved.name, closed: saved.closed, aborted: saved.aborted, base64: url.slice(url.indexOf(",") + 1) };
    });
    assert.deepEqual([file.name, file.closed, file.aborted], [name, true, null]);
    const path = join(artifacts, name);
    writeFileSync(path, Buffer.from(file.base64, "base64"));
    return path;
  }

  // The browser's own download of the Blob the page makes where it has no picker.
  async function browserDownloadOf(page, name) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download")]);
    const path = join(artifacts, download.suggestedFilename());
    await download.saveAs(path);
    assert.equal(download.suggestedFilename(), name);
    assert.equal(await page.textContent("#status"), `${name} is handed to the browser to save: its list of downloads shows when it is done.`);
    return path;
  }

  test("a folder: the verdicts of korvane detect, the zip of korvane convert, an override", async () => {
    const { page, errors } = await openPage();
    await page.setInputFiles("#pick-folder", folder);
    const rows = await tableOf(page);
    const paths = [...native.keys()].sort();
    assert.deepEqual(rows.map((row) => row.path.slice(top.length + 1)).sort(), paths);
    for (const row of rows) {
      const expected = native.get(row.path.slice(top.length + 1));
      assert.deepEqual([row.verdict, row.charset || null, Number(row.confidence)], [expected.verdict, expected.charset, expected.confidence], row.path);
    }
    const byPath = new Map(rows.map((row) => [row.path.slice(top.length + 1), row]));
    assert.match(byPath.get("laiskai/mociute-775.txt").words, /^CP775, Lithuanian, confidence \d+%will be converted from CP775$/);
    assert.match(byPath.get("laiskai/mociute-775.txt").preview, /^Šiandien žąsys skrido/);
    assert.match(byPath.get("duomenys.bin").words, /binary/);
    assert.match(byPath.get("sugadintas.txt").words, /^mojibake: text decoded twice: CP775 → CP437will be repaired: CP775 → CP437 undone$/);
    assert.match(byPath.get("sugadintas.txt").preview, /^Šiandien žąsys skrido/);
    assert.match(byPath.get("trumpas.txt").words, /choose what to read it as/);

    // The German file, read as ISO-8859-1 by the user's choice, converted as korvane --from does.
    const select = page.locator(`#files tbody tr[data-path="${top}/${overridden}"] select`);
    await select.selectOption("iso-8859-1");
    await page.waitForFunction((path) => document.querySelector(`tr[data-path="${path}"]`).dataset.plan === "convert", `${top}/${overridden}`);
    await page.waitForFunction((path) => document.querySelector(`tr[data-path="${path}"] pre`).textContent.startsWith("Grüße"), `${top}/${overridden}`);
    await page.screenshot({ path: join(artifacts, "page.png"), fullPage: true });

    // What will happen, said before it happens, then as done.
    // The counts are the rows' plans; the mixed folder's reasons each named.
    const plans = rows.map((row) => row.plan);
    const converting = plans.filter((plan) => ["convert", "repair"].includes(plan)).length;
    const kept = plans.filter((plan) => plan === "keep").length;
    const summary = await page.textContent("#status");
    assert.ok(
      summary.startsWith(`${rows.length} files: ${converting} will be converted, ${kept} are already UTF-8, ${rows.length - converting - kept} left out: `),
      summary,
    );
    assert.match(summary, /: 1 binary, .*1 too short/);
    assert.doesNotMatch(summary, /undecided/);
    const shownPaths = rows.map((row) => row.path);
    assert.deepEqual(shownPaths, [...shownPaths].sort(new Intl.Collator("en-GB", { numeric: true }).compare));
    assert.equal(await page.$eval("#progress", (bar) => bar.value === bar.max && bar.max > 1), true);
    const zip = await downloadOf(page, `${top}-utf-8.zip`);
    await page.waitForFunction(() => document.querySelector('tr[data-path="archyvas/laiskai/mociute-775.txt"] .plan').textContent === "converted from CP775");
    assert.equal(await page.$eval("#progress", (bar) => bar.value === bar.max), true);
    const unpacked = join(scratch, "unpacked");
    execFileSync("python3", ["-m", "zipfile", "-e", zip, unpacked]);
    const got = filesUnder(join(unpacked, top));
    const expected = new Map();
    for (const [path, verdict] of native) {
      // A file whose declaration cannot be rewritten is left out, as korvane convert leaves it.
      if (byPath.get(path).plan === "declaration") continue;
      if (["ascii", "utf-8"].includes(verdict.verdict) || verdict.charset !== null) expected.set(path, converted.get(path));
    }
    expected.set("sugadintas.txt", repairedText);
    const germanCopy = join(scratch, "german");
    expected.set(overridden, nativeConversion(folder, germanCopy, ["--from", "iso-8859-1"]).get(overridden));
    assert.deepEqual([...got.keys()].sort(), [...expected.keys()].sort());
    for (const [path, bytes] of got) assert.deepEqual(bytes, expected.get(path), path);
    assert.deepEqual(filesUnder(folder), new Map(mixedFiles().map(([path, bytes]) => [path, bytes])), "the originals are untouched");
    assert.deepEqual(errors, []);
  });

  test("a file that stops converting is left out, and the row says where", async () => {
    const mixed = join(scratch, "sustoja");
    const text = iconv("Žąsys skrido virš ežero, o vaikai čiuožė ledu.\n".repeat(4), "WINDOWS-1257");
    writeFolder(mixed, [["blogas.txt", Buffer.concat([text, Buffer.from([0x81])])], ["ascii.txt", Buffer.from("plain\n")]]);
    const copy = join(scratch, "sustoja-native");
    assert.deepEqual(nativeConversion(mixed, copy, ["--from", "windows-1257"]).get("blogas.txt"), readFileSync(join(mixed, "blogas.txt")));
    const { page } = await openPage();
    await page.setInputFiles("#pick-folder", mixed);
    await tableOf(page);
    await page.selectOption('tr[data-path="sustoja/blogas.txt"] select', "windows-1257");
    const zip = await downloadOf(page, "sustoja-utf-8.zip");
    await page.waitForFunction(() => document.querySelector('tr[data-path="sustoja/blogas.txt"]').dataset.plan === "failed");
    assert.match(
      await page.textContent('tr[data-path="sustoja/blogas.txt"] td:nth-child(2)'),
      new RegExp(`left out: a byte this charset leaves undefined at byte ${text.length}$`),
    );
    const unpacked = join(scratch, "sustoja-unpacked");
    execFileSync("python3", ["-m", "zipfile", "-e", zip, unpacked]);
    assert.deepEqual([...filesUnder(unpacked).keys()], ["sustoja/ascii.txt"]);
  });

  test("one file downloads as itself, to the chosen file or as the browser's download", async () => {
    for (const [picker, download] of [["save", downloadOf], ["none", browserDownloadOf]]) {
      const { page, errors } = await openPage("en-GB", picker);
      await page.setInputFiles("#pick-files", join(folder, "laiskai/kbl.txt"));
      await tableOf(page);
      const path = await download(page, "kbl.txt");
      assert.deepEqual(readFileSync(path), converted.get("laiskai/kbl.txt"), picker);
      assert.deepEqual(errors, []);
    }
  });

  // The names a zip holds, as written: extracting would strip a leading "/" and hide it.
  function zipNames(zip) {
    const script = "import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))";
    return execFileSync("python3", ["-c", script, zip]).toString().trim().split("\n").sort();
  }

  test("the zip streamed to the chosen file, or made as a Blob: the bytes of korvane convert --repair -r", async () => {
    const repaired = nativeConversion(folder, join(scratch, "repaired"), ["--repair"]);
    for (const [picker, download] of [["save", downloadOf], ["none", browserDownloadOf]]) {
      const { page, errors } = await openPage("en-GB", picker);
      await page.setInputFiles("#pick-folder", folder);
      const rows = await tableOf(page);
      const zip = await download(page, `${top}-utf-8.zip`);
      const unpacked = join(scratch, `streamed-${picker}`);
      execFileSync("python3", ["-m", "zipfile", "-e", zip, unpacked]);
      const got = filesUnder(join(unpacked, top));
      // Every file the page takes, byte for byte as korvane leaves it; the rest left out, as
      // korvane leaves them as they are.
      const taken = rows.filter((row) => ["convert", "repair", "keep"].includes(row.plan)).map((row) => row.path.slice(top.length + 1));
      assert.deepEqual([...got.keys()].sort(), taken.sort(), picker);
      for (const [path, bytes] of got) assert.deepEqual(bytes, repaired.get(path), `${picker}: ${path}`);
      assert.match(execFileSync("unzip", ["-t", zip]).toString(), /No errors detected/);
      assert.deepEqual(errors, []);
    }
  });

  test("a file of 17 MiB read and written in pieces: its entry streamed, equal to korvane's", async () => {
    const large = join(scratch, "ilgas");
    // Not a whole number of reads (4 MiB) or chunks, and past what an entry holds back (16 MiB).
    const text = iconv("Šiandien žąsys skrido virš ežero, o vaikai čiuožė ledu ir juokėsi.\r\n".repeat(270000), "CP775");
    assert.ok(text.length > 17 << 20 && text.length % (4 << 20) !== 0);
    writeFolder(large, [["ilgas.txt", text], ["trumpas.txt", Buffer.from("plain\n")]]);
    const { page, errors } = await openPage();
    await page.setInputFiles("#pick-folder", large);
    await tableOf(page);
    const zip = await downloadOf(page, "ilgas-utf-8.zip");
    const expected = nativeConversion(large, join(scratch, "ilgas-native"));
    const unpacked = join(scratch, "ilgas-unpacked");
    execFileSync("python3", ["-m", "zipfile", "-e", zip, unpacked]);
    const got = filesUnder(join(unpacked, "ilgas"));
    assert.deepEqual([...got.keys()].sort(), ["ilgas.txt", "trumpas.txt"]);
    for (const [path, bytes] of got) assert.ok(bytes.equals(expected.get(path)), path);
    assert.match(execFileSync("unzip", ["-t", zip]).toString(), /No errors detected/);
    assert.deepEqual(errors, []);
  });

  test("a cancelled or failed download is said as such, in both languages, and nothing is kept", async () => {
    // A folder of more than one chunk of the download (4 MiB), so the disk fills halfway.
    const large = join(scratch, "didelis");
    const text = iconv("Žąsys skrido virš ežero, o vaikai čiuožė ledu ir juokėsi.\r\n".repeat(1 << 17), "CP775");
    writeFolder(large, [["didelis.txt", text], ["ascii.txt", Buffer.from("plain\n")]]);
    const cases = [
      ["en-GB", "cancel", 0, "The download was cancelled: nothing was saved."],
      ["lt-LT", "cancel", 0, "Atsisiuntimas atšauktas: nieko neišsaugota."],
      ["en-GB", "full", 0, "The download failed (the disk is full): didelis-utf-8.zip was not saved."],
      ["en-GB", "full", 5 << 20, "The download failed (the disk is full): didelis-utf-8.zip was not saved."],
      ["lt-LT", "full", 5 << 20, "Atsisiųsti nepavyko (diske nebėra vietos): didelis-utf-8.zip neišsaugotas."],
    ];
    for (const [locale, picker, failAfter, said] of cases) {
      const { page, errors } = await openPage(locale, picker, failAfter);
      await page.setInputFiles("#pick-folder", large);
      await tableOf(page);
      await page.click("#download");
      assert.equal(await downloadEnded(page), said, `${picker} ${failAfter}`);
      // A write that fails errors the file's stream (the browser then drops what it had written).
      const files = await page.evaluate(() => window.savedFiles.map(({ written, closed }) => ({ written, closed })));
      assert.deepEqual(files, picker === "cancel" ? [] : [{ written: Math.min(failAfter, 4 << 20), closed: false }]);
      // The plans still read as plans: nothing was done.
      assert.deepEqual(await page.$$eval("#files tbody tr .plan", (plans) => plans.map((plan) => plan.textContent.startsWith(plan.closest("html").lang === "lt" ? "bus" : "will"))), [true, true]);
      assert.deepEqual(errors, []);
    }
  });

  test("a large file that stops after part of it was written stops the download; the next one leaves it out", async () => {
    const stops = join(scratch, "sustoja-didelis");
    const text = iconv("Žąsys skrido virš ežero, o vaikai čiuožė ledu.\n".repeat(1 << 19), "WINDOWS-1257");
    writeFolder(stops, [["blogas.txt", Buffer.concat([text, Buffer.from([0x81])])], ["ascii.txt", Buffer.from("plain\n")], ["dar.txt", Buffer.from("more\n")]]);
    assert.ok(text.length > 16 << 20);
    const { page, errors } = await openPage();
    await page.setInputFiles("#pick-folder", stops);
    await tableOf(page);
    const row = 'tr[data-path="sustoja-didelis/blogas.txt"]';
    await page.selectOption(`${row} select`, "windows-1257");
    await page.click("#download");
    assert.equal(
      await downloadEnded(page),
      "sustoja-didelis/blogas.txt stopped converting after part of it was written, so the download was stopped and nothing saved. The file is now left out: download again for the rest.",
    );
    assert.equal(await page.getAttribute(row, "data-plan"), "failed");
    assert.deepEqual(await page.evaluate(() => window.savedFiles.map((file) => [file.closed, file.aborted !== null])), [[false, true]]);
    const zip = await downloadOf(page, "sustoja-didelis-utf-8.zip");
    const unpacked = join(scratch, "sustoja-didelis-unpacked");
    execFileSync("python3", ["-m", "zipfile", "-e", zip, unpacked]);
    assert.deepEqual([...filesUnder(unpacked).keys()].sort(), ["sustoja-didelis/ascii.txt", "sustoja-didelis/dar.txt"]);
    assert.deepEqual(errors, []);
  });

  test("a dropped folder: its entries are named inside the drop, never from /", async () => {
    const { page, errors } = await openPage();
    const lithuanian = [...iconv("Žąsys skrido virš ežero, o vaikai čiuožė ledu.\n".repeat(4), "CP775")];
    // The File and Directory Entries a browser hands a drop, around real File objects: their
    // fullPath starts at the drop's root, "/".
    await page.evaluate((bytes) => {
      const fileEntry = (fullPath, content) => ({
        isFile: true, isDirectory: false, fullPath,
        file: (resolve) => resolve(new File([new Uint8Array(content)], fullPath.split("/").pop())),
      });
      const folderEntry = (fullPath, children) => ({
        isFile: false, isDirectory: true, fullPath,
        createReader: () => {
          let given = false;
          return { readEntries: (resolve) => { resolve(given ? [] : children); given = true; } };
        },
      });
      const dropped = folderEntry("/numesti", [
        fileEntry("/numesti/laiskas.txt", bytes),
        folderEntry("/numesti/senieji", [fileEntry("/numesti/senieji/ascii.txt", [...new TextEncoder().encode("plain\n")])]),
      ]);
      const event = new Event("drop", { bubbles: true, cancelable: true });
      Object.defineProperty(event, "dataTransfer", { value: { items: [{ webkitGetAsEntry: () => dropped }], files: [] } });
      document.querySelector("#drop").dispatchEvent(event);
    }, lithuanian);
    const rows = await tableOf(page);
    assert.deepEqual(rows.map((row) => row.path).sort(), ["numesti/laiskas.txt", "numesti/senieji/ascii.txt"]);
    const zip = await downloadOf(page, "numesti-utf-8.zip");
    assert.deepEqual(zipNames(zip), ["numesti/laiskas.txt", "numesti/senieji/ascii.txt"]);
    assert.deepEqual(errors, []);
  });

  test("names in the zip: each component made safe, each name once", async () => {
    const { page, errors } = await openPage();
    const picked = join(scratch, "blogas");
    const text = Buffer.from("plain\n");
    const nfc = "Žąsys.txt".normalize("NFC");
    const nfd = "Žąsys.txt".normalize("NFD");
    writeFolder(picked, [
      ["..\\..\\evil-backslash.txt", text],
      ["C:\\Windows\\x.txt", text],
      ["tab\there.txt", text],
      [nfc, text],
      [nfd, text],
    ]);
    await page.setInputFiles("#pick-folder", picked);
    await tableOf(page);
    // The same file picked again, on its own.
    await page.setInputFiles("#pick-files", join(picked, nfc));
    const rows = await tableOf(page);
    const zip = await downloadOf(page, "korvane-utf-8.zip");
    const names = zipNames(zip);
    for (const name of names) {
      assert.ok(!name.startsWith("/") && !name.split("/").some((part) => ["", ".", ".."].includes(part)), name);
      assert.doesNotMatch(name, /[\\:\u0000-\u001f]/, name);
      assert.equal(name, name.normalize("NFC"));
    }
    assert.equal(new Set(names).size, 6);
    assert.ok(names.includes("blogas/%2E%2E/%2E%2E/evil-backslash.txt"), names.join(" "));
    // Chromium gives each backslash as "/": the drive letter is what is left to escape.
    assert.ok(names.includes("blogas/C%3A/Windows/x.txt"), names.join(" "));
    assert.ok(names.includes("blogas/tab%09here.txt"), names.join(" "));
    assert.ok(names.includes(nfc) && names.includes(`blogas/${nfc}`), names.join(" "));
    assert.ok(names.includes(`blogas/${nfc.replace(".txt", " (2).txt")}`), names.join(" "));
    // Each renamed file says so in its row.
    const renamed = await page.$$eval("#files tbody tr", (trs) =>
      trs.filter((tr) => tr.dataset.name !== tr.dataset.path).map((tr) => [tr.dataset.name, tr.querySelector(".saved-as")?.textContent]));
    assert.equal(renamed.length, 5);
    for (const [name, said] of renamed) assert.equal(said, `in the zip as ${name}`);
    assert.equal(rows.length, 6);
    unpackedSafely(zip);
    assert.deepEqual(errors, []);
  });

  // unzip extracts into a fresh folder and nothing lands outside it.
  function unpackedSafely(zip) {
    const into = mkdtempSync(join(scratch, "unzip-"));
    const inner = join(into, "inner");
    mkdirSync(inner);
    execFileSync("unzip", ["-q", zip, "-d", inner]);
    assert.deepEqual(readdirSync(into), ["inner"]);
  }

  test("a mojibake file is repaired unless read as the user chose", async () => {
    const { page, errors } = await openPage();
    const path = join(folder, "sugadintas.txt");
    await page.setInputFiles("#pick-files", path);
    await tableOf(page);
    const row = 'tr[data-path="sugadintas.txt"]';
    assert.equal(await page.getAttribute(row, "data-plan"), "repair");
    assert.deepEqual(readFileSync(await downloadOf(page, "sugadintas.txt")), repairedText);
    // Read as UTF-8: kept as it is, the wrong reading shown as the file holds it.
    await page.selectOption(`${row} select`, "utf-8");
    await page.waitForFunction((selector) => document.querySelector(selector).dataset.plan === "keep", row);
    await page.waitForFunction(
      ([selector, start]) => document.querySelector(`${selector} pre`).textContent.startsWith(start),
      [row, readFileSync(path).toString("utf8").slice(0, 12)],
    );
    assert.deepEqual(readFileSync(await downloadOf(page, "sugadintas.txt")), readFileSync(path));
    // Read as Windows-1252: each byte of its UTF-8 converted as that page reads it.
    await page.selectOption(`${row} select`, "windows-1252");
    await page.waitForFunction((selector) => document.querySelector(selector).dataset.plan === "convert", row);
    const copy = join(scratch, "sugadintas-1252");
    const single = join(scratch, "sugadintas-alone");
    writeFolder(single, [["sugadintas.txt", readFileSync(path)]]);
    const expected = nativeConversion(single, copy, ["--from", "windows-1252"]).get("sugadintas.txt");
    assert.deepEqual(readFileSync(await downloadOf(page, "sugadintas.txt")), expected);
    assert.deepEqual(errors, []);
  });

  test("read as UTF-8, a file that is not is refused; a name's bidirectional controls shown", async () => {
    const { page, errors } = await openPage();
    const picked = join(scratch, "kryptys");
    writeFolder(picked, [["laiskas-775.txt", readFileSync(join(folder, "laiskai/mociute-775.txt"))], ["a\u202Etxt.exe", Buffer.from("plain\n")]]);
    await page.setInputFiles("#pick-folder", picked);
    await tableOf(page);
    const row = 'tr[data-path="kryptys/laiskas-775.txt"]';
    await page.selectOption(`${row} select`, "utf-8");
    await page.waitForFunction((selector) => document.querySelector(selector).dataset.plan === "notUtf8", row);
    assert.equal(await page.textContent(`${row} .plan`), "left out: it is not valid UTF-8, so it cannot be read as UTF-8");
    assert.equal(await page.textContent("#status"), "2 files: 1 is already UTF-8, 1 left out: 1 not valid UTF-8.");
    const names = await page.$$eval("#files td.path", (cells) => cells.map((cell) => cell.textContent));
    assert.ok(names.includes("kryptys/a⟨U+202E⟩txt.exe"), names.join(" "));
    assert.deepEqual(errors, []);
  });

  test("at phone width, one column and no sideways scroll, in both languages (screenshots)", async () => {
    const many = join(scratch, "daug");
    const files = mixedFiles();
    for (let i = 0; i < 30; ++i) files.push([`papildomi/labai-ilgas-failo-pavadinimas-be-tarpu-${i}-${"x".repeat(60)}.txt`, files[i % 8][1]]);
    writeFolder(many, files);
    for (const [locale, width] of [["en-GB", 390], ["lt-LT", 390], ["en-GB", 1100], ["lt-LT", 1100]]) {
      const context = await browser.newContext({ locale, viewport: { width, height: 844 } });
      const page = await context.newPage();
      await page.goto(pageUrl);
      await page.waitForSelector("body[data-ready=true]");
      await page.setInputFiles("#pick-folder", many);
      await tableOf(page);
      assert.ok(await page.evaluate((w) => document.documentElement.scrollWidth <= w, width), `${locale} at ${width}px`);
      if (width === 390) assert.equal(await page.$eval("#files tbody td", (td) => getComputedStyle(td).display), "block");
      await page.screenshot({ path: join(artifacts, `page-${locale}-${width}.png`) });
      await context.close();
    }
  });

  test("in Lithuanian, from the browser's language or chosen", async () => {
    const { page } = await openPage("lt-LT");
    assert.equal(await page.getAttribute("html", "lang"), "lt");
    await page.setInputFiles("#pick-files", join(folder, "laiskai/mociute-775.txt"));
    await tableOf(page);
    assert.equal(await page.textContent("#files th:first-child"), "Failas");
    assert.match(await page.textContent("#files tbody td:nth-child(2)"), /^CP775, lietuvių, tikimybė \d+\u00a0%bus konvertuojamas iš CP775$/);
    await page.selectOption("#language", "en");
    assert.equal(await page.textContent("#files th:first-child"), "File");
    assert.match(await page.textContent("#status"), /^1 file: 1 will be converted\.$/);
  });

  test("the keyboard reaches every control, each with a name for screen readers", async () => {
    const { page } = await openPage();
    await page.setInputFiles("#pick-files", join(folder, "laiskai/kbl.txt"));
    await tableOf(page);
    const reached = [];
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.press("Tab");
      reached.push(
        await page.evaluate(() => {
          const focused = document.activeElement;
          const label = focused.labels?.[0]?.textContent ?? focused.getAttribute("aria-label") ?? focused.textContent;
          return `${focused.id || focused.className}: ${label.replace(/\s+/g, " ").trim()}`;
        }),
      );
    }
    assert.deepEqual(reached, [
      "language: Language English Lietuvių",
      "pick-files: Choose files",
      "pick-folder: Choose a folder",
      "download: Download the UTF-8 files",
      "clear: Clear the list",
      "override: Read as: kbl.txt",
    ]);
  });

  // The worker's source with a fault before it (the page builds the worker from a Blob of it).
  // Without the picker: the fault below is in the Blob a download is made of.
  async function openFaulty(fault, locale = "en-GB") {
    const context = await browser.newContext({ locale, acceptDownloads: true, viewport: { width: 1100, height: 900 } });
    await withPicker(context, "none");
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.addInitScript((prefix) => {
      const RealBlob = window.Blob;
      window.Blob = class extends RealBlob {
        constructor(parts, options) {
          const worker = typeof parts?.[0] === "string" && parts[0].includes("createKorvaneWasm");
          super(worker ? [prefix, ...parts] : parts, options);
        }
      };
    }, fault);
    await page.goto(pageUrl);
    return { page, errors };
  }

  async function clearWorks(page) {
    await page.click("#clear");
    assert.equal(await page.isVisible("#files"), false);
    assert.equal(await page.textContent("#status"), "");
  }

  test("no WebAssembly: said in the user's language, and the page still clears", async () => {
    const { chromium } = await import("playwright-core");
    const jitless = await chromium.launch({ executablePath: chromiumPath, args: ["--js-flags=--jitless", "--no-first-run"] });
    try {
      for (const [locale, sentence] of [["en-GB", /^This browser runs no WebAssembly/], ["lt-LT", /^Ši naršyklė nevykdo „WebAssembly“/]]) {
        const page = await (await jitless.newContext({ locale })).newPage();
        const errors = [];
        page.on("pageerror", (error) => errors.push(error.message));
        await page.goto(pageUrl);
        await page.waitForSelector("body[data-ready=failed]");
        assert.match(await page.textContent("#status"), sentence);
        await page.setInputFiles("#pick-files", join(folder, "laiskai/kbl.txt"));
        assert.match(await page.textContent("#status"), sentence);
        assert.equal(await page.getAttribute("#files tbody tr", "data-plan"), "failed");
        assert.equal(await page.isDisabled("#download"), true);
        await clearWorks(page);
        assert.deepEqual(errors, []);
      }
    } finally {
      await jitless.close();
    }
  });

  test("a worker that fails to start, dies at work, or throws in the pipeline: each said, the page goes on", async () => {
    {
      const { page, errors } = await openFaulty('throw new Error("forced");', "lt-LT");
      await page.waitForSelector("body[data-ready=failed]");
      assert.equal(await page.textContent("#status"), "Šioje naršyklėje keitiklio paleisti nepavyko.");
      await page.setInputFiles("#pick-files", join(folder, "laiskai/kbl.txt"));
      await clearWorks(page);
      assert.deepEqual(errors, []);
    }
    {
      // Dies on the first files it is given; the fresh worker after it reads the next ones.
      const { page, errors } = await openFaulty(
        'self.addEventListener("message", ({ data }) => { if (data.type === "detect" && !self.died) { self.died = true; setTimeout(() => { throw new Error("forced"); }); } });',
      );
      await page.waitForSelector("body[data-ready=true]");
      await page.setInputFiles("#pick-files", join(folder, "laiskai/kbl.txt"));
      await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("The converter stopped unexpectedly."));
      await clearWorks(page);
      await page.waitForSelector("body[data-ready=true]");
      assert.deepEqual(errors, []);
    }
    {
      const { page, errors } = await openFaulty(
        'const RealBlob = Blob; self.Blob = class extends RealBlob { constructor(parts, options) { if (options?.type === "application/zip") throw new Error("forced"); super(parts, options); } };',
      );
      await page.waitForSelector("body[data-ready=true]");
      await page.setInputFiles("#pick-folder", folder);
      await tableOf(page);
      await page.click("#download");
      await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("Something went wrong while making the download."));
      assert.equal(await page.isDisabled("#download"), false);
      await page.selectOption("#language", "lt");
      assert.match(await page.textContent("#status"), /^Įvyko klaida ruošiant atsisiuntimą\./);
      await page.selectOption("#language", "en");
      // The fresh worker makes a single file's download, which builds no zip.
      await clearWorks(page);
      await page.waitForSelector("body[data-ready=true]");
      await page.setInputFiles("#pick-files", join(folder, "laiskai/kbl.txt"));
      await tableOf(page);
      assert.deepEqual(readFileSync(await browserDownloadOf(page, "kbl.txt")), converted.get("laiskai/kbl.txt"));
      assert.deepEqual(errors, []);
    }
  });

  test("no request leaves the machine", () => {
    assert.ok(requests.length > 0);
    assert.deepEqual(requests.filter((url) => !/^(file|blob|data):/.test(url)), []);
  });
});

