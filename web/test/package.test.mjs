// The npm package against iconv for every code page and against the native korvane on a mixed
// folder: the same verdicts and the same bytes.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

import { filesUnder, iconv, mixedFiles, nativeConversion, nativeVerdicts, webBuild, writeFolder } from "./fixture.mjs";

const korvane = await import(join(webBuild, "package/korvane.mjs"));
const pages = korvane.charsets().filter((charset) => charset.name !== "utf-8");

function iconvDecodes(byte, charset) {
  try {
    return execFileSync("iconv", ["-f", charset, "-t", "UTF-8"], { input: Buffer.from([byte]), stdio: "pipe" });
  } catch {
    return null;
  }
}

describe("every code page reads as iconv reads it", () => {
  for (const page of pages) {
    test(page.name, () => {
      const defined = [];
      for (let byte = 0; byte < 256; ++byte) {
        let decoded = null;
        try {
          decoded = korvane.convert(Uint8Array.of(byte), { from: page.name });
        } catch (error) {
          assert.equal(error.status, "undefined byte");
          assert.equal(error.offset, 0);
          assert.equal(error.value, byte);
          assert.equal(iconvDecodes(byte, page.iconvName), null, `byte ${byte} undefined here only`);
          continue;
        }
        defined.push(byte);
        assert.ok(decoded.length > 0);
      }
      const bytes = Uint8Array.from(defined);
      const text = korvane.convert(bytes, { from: page.name });
      assert.deepEqual(Buffer.from(text), execFileSync("iconv", ["-f", page.iconvName, "-t", "UTF-8"], { input: bytes }));
      assert.deepEqual(korvane.convert(text, { from: "utf-8", to: page.name }), bytes, "back from UTF-8");
      assert.deepEqual(korvane.convert(bytes, { from: page.name, to: page.name }), bytes);
    });
  }
});

describe("a mixed folder gets the native korvane's verdicts and bytes", () => {
  const scratch = mkdtempSync(join(tmpdir(), "korvane-web-"));
  after(() => rmSync(scratch, { recursive: true, force: true }));
  const folder = join(scratch, "in");
  writeFolder(folder, mixedFiles());
  const native = nativeVerdicts(folder);
  const converted = nativeConversion(folder, join(scratch, "out"));

  test("the verdicts", () => {
    const kinds = new Set();
    for (const [path, bytes] of filesUnder(folder)) {
      const verdict = korvane.detect(bytes);
      const expected = native.get(path);
      kinds.add(verdict.kind);
      assert.deepEqual(
        [verdict.verdict, verdict.charset, verdict.confidence, verdict.runnerUp, verdict.runnerUpConfidence, verdict.rival, verdict.language, verdict.size],
        [expected.verdict, expected.charset, expected.confidence, expected.runner_up, expected.runner_up_confidence, expected.rival, expected.language, expected.size],
        path,
      );
      assert.deepEqual(verdict.candidates, expected.candidates.map(({ charset, percent }) => ({ charset, percent })), path);
      assert.deepEqual(verdict.declared, expected.declared, path);
    }
    assert.ok(kinds.size >= 5, `kinds met: ${[...kinds]}`);
  });

  test("the converted bytes", () => {
    for (const [path, bytes] of filesUnder(folder)) {
      const verdict = korvane.detect(bytes);
      if (verdict.charset === null || korvane.plan(verdict).action === "refuse") {
        assert.deepEqual(converted.get(path), bytes, `${path} is left as it was`);
        continue;
      }
      assert.deepEqual(Buffer.from(korvane.convert(bytes)), converted.get(path), path);
    }
  });
});

describe("the plan", () => {
  test("each verdict and charset asked for has korvane convert's plan", () => {
    const cases = [
      [{ kind: "ascii" }, {}, ["nothing", "ascii", "utf-8", "utf-8"]],
      [{ kind: "ascii" }, { from: "cp775", to: "cp775" }, ["nothing", "ascii", "cp775", "cp775"]],
      [{ kind: "binary" }, { from: "cp775" }, ["refuse", "binary", null, "utf-8"]],
      [{ kind: "codepage", charset: "cp772" }, { to: "775" }, ["nothing", "same", "cp772", "cp772"]],
      [{ kind: "codepage", charset: "windows-1257" }, { from: "775" }, ["convert", "none", "cp775", "utf-8"]],
      [{ kind: "utf-8" }, { from: "cp775", to: "cp770" }, ["refuse", "utf-8", null, "cp770"]],
      [{ kind: "utf-8" }, { to: "cp775" }, ["convert", "none", "utf-8", "cp775"]],
      [{ kind: "utf-8" }, { from: "auto" }, ["nothing", "same", "utf-8", "utf-8"]],
      [{ kind: "unclear" }, {}, ["refuse", "undecided", null, "utf-8"]],
      [{ kind: "too-short" }, { from: "kbl" }, ["convert", "none", "cp771", "utf-8"]],
      [{ kind: "mojibake" }, { repair: true }, ["repair", "none", "utf-8", "utf-8"]],
      [{ kind: "mojibake" }, {}, ["refuse", "undecided", null, "utf-8"]],
    ];
    for (const [verdict, options, expected] of cases) {
      const { action, reason, from, to } = korvane.plan(verdict, options);
      assert.deepEqual([action, reason, from, to], expected, JSON.stringify([verdict, options]));
    }
    assert.throws(() => korvane.plan({ kind: "ascii" }, { to: "ebcdic-lt" }), RangeError);
    assert.throws(() => korvane.plan({ kind: "ascii" }, { from: "ebcdic-lt" }), RangeError);
  });

  test("a verdict of detect, planned, is what convert does", () => {
    const text = "Žąsys skrenda į pietus, o vėjas ūžia. Čia šiandien gražu.\n".repeat(3);
    const bytes = iconv(text, "CP775");
    const planned = korvane.plan(korvane.detect(bytes), { to: "windows-1257" });
    assert.deepEqual([planned.action, planned.from, planned.to], ["convert", "cp775", "windows-1257"]);
    assert.deepEqual(
      Buffer.from(korvane.convert(bytes, { to: "windows-1257" })),
      Buffer.from(korvane.convert(bytes, { from: planned.from, to: planned.to })),
    );
  });
});

describe("repair", () => {
  const text = "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą, čia gražu.\r\n".repeat(3);
  const original = Buffer.from(text, "utf8");
  const readAs = (bytes, charset) => execFileSync("iconv", ["-f", charset, "-t", "UTF-8"], { input: bytes });
  // UTF-8 read by a Windows program as Windows-1252, the bytes that page leaves undefined passed
  // through as C1 controls.
  const readAs1252 = (bytes) =>
    Buffer.concat(
      [...bytes].map((byte) => {
        try {
          return Buffer.from(korvane.convert(Uint8Array.of(byte), { from: "windows-1252" }));
        } catch {
          return Buffer.from(String.fromCharCode(byte), "utf8");
        }
      }),
    );

  test("each wrong reading is undone exactly", () => {
    const cases = [
      ["CP775 read as CP437", readAs(iconv(text, "CP775"), "CP437"), ["cp775", "cp437"]],
      ["UTF-8 read as Latin-1", readAs(original, "ISO-8859-1"), null],
      ["UTF-8 read as Windows-1252", readAs1252(original), ["utf-8", "windows-1252"]],
      ["twice", readAs1252(readAs1252(original)), ["utf-8", "windows-1252", "windows-1252"]],
    ];
    for (const [name, broken, chain] of cases) {
      const verdict = korvane.detect(broken);
      assert.equal(verdict.kind, "mojibake", name);
      if (chain !== null) assert.deepEqual(verdict.chain, chain, name);
      assert.deepEqual(Buffer.from(korvane.convert(broken, { repair: true })), original, name);
      assert.deepEqual(Buffer.from(korvane.convert(broken, { repair: true, to: "cp775" })), iconv(text, "CP775"), name);
    }
    assert.deepEqual(Buffer.from(korvane.convert(original, { repair: true })), original);
  });
});

describe("streams", () => {
  const text = Buffer.from("Žąsys, „čiuožėjai“ ir ūkininkai – visi čia. ".repeat(40000), "utf8");
  const bytes = iconv(text, "WINDOWS-1257");
  const pieces = function* (of, size) {
    for (let at = 0; at < of.length; at += size) yield of.subarray(at, at + size);
  };

  test("a stream in odd pieces gives the verdict and the bytes of the whole", async () => {
    assert.deepEqual(await korvane.detectStream(pieces(bytes, 4093)), korvane.detect(bytes));
    const out = [];
    for await (const piece of korvane.convertStream(pieces(bytes, 65537), { from: "windows-1257" })) out.push(piece);
    assert.deepEqual(Buffer.concat(out), text);
    const back = [];
    for await (const piece of korvane.convertStream(pieces(text, 7), { from: "utf-8", to: "cp1257" })) back.push(piece);
    assert.deepEqual(Buffer.concat(back), bytes);
  });

  // The one-shot call sizes its output from the first MiB: a text whose letters come later must
  // grow it, one whose letters come first must leave no bytes of it over.
  test("convert() of several MiB gives the bytes of the whole, whichever part is longer", () => {
    const ascii = Buffer.from("Plain words and nothing more. ".repeat(50000), "utf8");
    const letters = Buffer.from("ąčęėįšųūž ".repeat(300000), "utf8");
    for (const whole of [Buffer.concat([ascii, letters]), Buffer.concat([letters, ascii])]) {
      const cp775 = iconv(whole, "CP775");
      const out = korvane.convert(cp775, { from: "cp775" });
      assert.equal(out.length, whole.length);
      assert.deepEqual(Buffer.from(out), whole);
      assert.deepEqual(Buffer.from(korvane.convert(whole, { from: "utf-8", to: "cp775" })), cp775);
    }
  });

  test("stops name the place in the whole stream", () => {
    const cases = [
      [{ from: "windows-1257" }, [Buffer.from("abc"), Buffer.from([0x41, 0x81])], "undefined byte", 4, 0x81],
      [{ from: "cp775", to: "iso-8859-4" }, [Buffer.from("ab"), iconv("x ╔", "CP775")], "no mapping", 4, 0x2554],
      [{ from: "utf-8", to: "cp775" }, [Buffer.from("ab"), Buffer.from([0xc5])], "truncated UTF-8", 2, 0xc5],
      [{ from: "utf-8" }, [Buffer.from("ąb"), Buffer.from([0xe0, 0x80])], "invalid UTF-8", 3, 0xe0],
    ];
    for (const [options, input, status, offset, value] of cases) {
      const converter = new korvane.Converter(options);
      assert.throws(
        () => {
          for (const piece of input) converter.push(piece);
          converter.finish();
        },
        (error) => error instanceof korvane.KorvaneError && error.status === status && error.offset === offset && error.value === value,
        JSON.stringify(options),
      );
    }
    assert.deepEqual(Buffer.from(korvane.convert(Buffer.from([0x41, 0x81]), { from: "cp1257", substitute: true })), Buffer.from("A\uFFFD"));
  });

  test("unknown names and unclear verdicts are refused", () => {
    assert.throws(() => korvane.convert(Buffer.from("x"), { from: "ebcdic-lt" }), RangeError);
    assert.throws(() => korvane.convert(iconv("Ąž", "CP775")), /name the charset/);
  });
});

describe("a document's declaration", () => {
  const sentences =
    "„Vakar mes ėjome per tiltą ir matėme, kaip žvejai traukia tinklus.“ Šiandien vėjas ūžia, o žąsys skrenda į pietus. ".repeat(4);
  const utf8 = (text) => new TextEncoder().encode(text);
  const page = (label) => `<html><head><meta charset="${label}"></head><body><p>${sentences}</p></body></html>\n`;
  const inPage = (text) => korvane.convert(utf8(text), { from: "utf-8", to: "windows-1257" });

  test("is told, named where the text reads otherwise, and rewritten on conversion", () => {
    const bytes = inPage(page("iso-8859-1"));
    const verdict = korvane.detect(bytes);
    assert.equal(verdict.charset, "windows-1257");
    assert.deepEqual(verdict.declared, { label: "iso-8859-1", charset: "windows-1252", source: "meta", followed: false });
    assert.equal(korvane.plan(verdict).rewriteDeclaration, true);
    assert.deepEqual(korvane.convert(bytes), utf8(page("utf-8")));
    assert.deepEqual(korvane.convert(bytes, { from: "windows-1257" }), utf8(page("utf-8")));
    assert.equal(korvane.detect(inPage(sentences)).declared, null);
  });

  test("cannot be rewritten in a quoted-printable mail message, which is left", () => {
    const mail = inPage(
      "From: Ona <ona@example.com>\nTo: Jonas <jonas@example.com>\nContent-Type: text/plain; charset=windows-1257\n" +
        `Content-Transfer-Encoding: quoted-printable\n\n${sentences}\n`,
    );
    const planned = korvane.plan(korvane.detect(mail));
    assert.equal(planned.action, "refuse");
    assert.equal(planned.reason, "declaration");
    assert.throws(() => korvane.convert(mail), /cannot be rewritten safely/);
  });
});

describe("the package as Node users take it", () => {
  const packageFolder = join(webBuild, "package");
  const bytes = iconv("Šiandien žąsys skrido virš ežero, o vaikai čiuožė ledu.\n".repeat(3), "CP775");

  test("every kind of bytes taken alike; anything else a TypeError naming it", () => {
    const expected = korvane.convert(new Uint8Array(bytes), { from: "cp775" });
    const copy = () => new Uint8Array(bytes).buffer;
    const padded = new Uint8Array(bytes.length + 3);
    padded.set(bytes, 1);
    const views = [
      bytes,
      copy(),
      new DataView(padded.buffer, 1, bytes.length),
      padded.subarray(1, 1 + bytes.length),
      new Int8Array(copy()),
      new Uint8ClampedArray(copy()),
      new Uint16Array(copy().slice(0, bytes.length - (bytes.length % 2))),
    ];
    for (const view of views) {
      const name = view.constructor.name;
      const length = view.byteLength;
      const same = length === bytes.length;
      assert.equal(korvane.detect(view).size, length, name);
      if (same) assert.deepEqual(korvane.convert(view, { from: "cp775" }), expected, name);
      if (same) assert.equal(korvane.detect(view).charset, "cp775", name);
    }
    for (const [value, type] of [["text", "string"], [[1, 2], "Array"], [null, "null"], [42, "number"]]) {
      assert.throws(() => korvane.detect(value), (error) => error instanceof TypeError && error.message.endsWith(`not ${type}`));
      assert.throws(() => korvane.convert(value, { from: "cp775" }), TypeError);
    }
  });

  test("Detector.finish() twice throws", () => {
    const detector = new korvane.Detector();
    detector.push(bytes);
    assert.equal(detector.finish().charset, "cp775");
    assert.throws(() => detector.finish(), /finished/);
    assert.throws(() => detector.push(bytes), /finished/);
  });

  test("import and require give the same API; the manifest is publishable", () => {
    const script = `const k = require("korvane"); const e = require("korvane/package.json");
      process.stdout.write(JSON.stringify([k.version, Object.keys(k).sort(), k.detect(Buffer.from(process.argv[1], "base64")).charset, e.name]));`;
    const home = mkdtempSync(join(tmpdir(), "korvane-require-"));
    try {
      mkdirSync(join(home, "node_modules"));
      symlinkSync(packageFolder, join(home, "node_modules/korvane"));
      const [version, keys, charset, name] = JSON.parse(execFileSync("node", ["-e", script, bytes.toString("base64")], { cwd: home }).toString());
      assert.equal(version, korvane.version);
      assert.deepEqual(keys, Object.keys(korvane).filter((key) => key !== "default").concat("default").sort());
      assert.equal(charset, "cp775");
      assert.equal(name, "korvane");
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
    const manifest = JSON.parse(readFileSync(join(packageFolder, "package.json"), "utf8"));
    assert.equal(manifest.private, undefined);
    assert.ok(manifest.engines.node && manifest.types && manifest.exports["."].import && manifest.exports["."].require);
    for (const file of manifest.files) assert.ok(existsSync(join(packageFolder, file)), file);
  });

  test("npm pack in the sources refuses and names the built package", () => {
    const web = join(dirname(fileURLToPath(import.meta.url)), "..");
    const result = spawnSync("npm", ["pack", "--dry-run", "--ignore-scripts=false"], { cwd: web, encoding: "utf8" });
    assert.notEqual(result.status, 0);
    assert.match(result.stderr, /build\/wasm\/web\/package/);
  });

  test("the README's examples run, and its size is the module's", () => {
    const readme = readFileSync(join(packageFolder, "README.md"), "utf8");
    const examples = [...readme.matchAll(/```js\n([\s\S]*?)```/g)].map((match) => match[1]);
    assert.ok(examples.length >= 3);
    const home = mkdtempSync(join(tmpdir(), "korvane-readme-"));
    try {
      mkdirSync(join(home, "node_modules"));
      symlinkSync(packageFolder, join(home, "node_modules/korvane"));
      writeFileSync(join(home, "laiskas.txt"), bytes);
      examples.forEach((example, i) => {
        const file = join(home, `example-${i}.${example.includes("require(") ? "cjs" : "mjs"}`);
        writeFileSync(file, example);
        const out = execFileSync("node", [file], { cwd: home }).toString();
        assert.ok(out.length > 0, `example ${i}`);
        if (i === 0) assert.match(out, /^cp775 Šiandien/);
        if (i === 2) assert.equal(out, new TextDecoder().decode(korvane.convert(bytes, { from: "cp775" })));
      });
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
    const kib = Number(/about (\d+) KiB/.exec(readme)[1]);
    const size = statSync(join(packageFolder, "korvane_wasm.cjs")).size / 1024;
    assert.ok(Math.abs(size - kib) / kib < 0.1, `the README says ${kib} KiB, the module is ${Math.round(size)} KiB`);
  });
});
