// korvane, the page's library and the Python module on one mixed folder holding every document
// class (web pages declared truly, wrongly or not at all, XML and mail declaring their charset or
// iso-8859-1, CSS, mostly-English pages, signed letters, box tables, the members' own signs, short
// notes, each mojibake chain, clean UTF-8 prose): the same verdict, the same converted bytes and
// the same repair for each file. Skipped when the web build or the Python module is not built.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

import { classFiles, filesUnder, mixedFiles, nativeConversion, nativeKorvane, nativeVerdicts, repairedTexts, webBuild, writeFolder } from "./fixture.mjs";

const repository = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pythonBuild = process.env.KORVANE_PYTHON_BUILD ?? join(repository, "build/release/python");
// The interpreter the module is built for: CMake takes the system's own when there is one.
const python = process.env.KORVANE_PYTHON ?? (existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3");

// What the Python module says of each file: its verdict, the bytes converting it to UTF-8 gives
// as korvane convert writes them (null where the plan leaves it), and the bytes repair gives.
const script = `
import base64, dataclasses, json, os, sys
import korvane
from korvane import _native
folder = sys.argv[1]
for top, _, names in os.walk(folder):
    for name in names:
        path = os.path.join(top, name)
        data = open(path, "rb").read()
        verdict = korvane.detect(data)
        action, reason, source, ascii_only, kind, rewrite = _native.plan(data, "utf-8", False)
        converted = None
        if action == 2:
            converted = data
        elif action == 0:
            converted = korvane.decode(data).encode("utf-8")
            if rewrite:
                converted = korvane.rewrite_declaration(converted)
        try:
            repaired = korvane.repair(data) if verdict.kind == "mojibake" else None
        except ValueError:
            repaired = None
        code = lambda b: None if b is None else base64.b64encode(b).decode()
        print(json.dumps({
            "path": os.path.relpath(path, folder), "kind": verdict.kind, "codepage": verdict.codepage,
            "confidence": verdict.confidence, "runner_up": verdict.runner_up,
            "runner_up_confidence": verdict.runner_up_confidence, "language": verdict.language,
            "size": verdict.size, "chain": list(verdict.chain), "utf8_cut": verdict.utf8_cut,
            "declared": None if verdict.declared is None else dataclasses.asdict(verdict.declared),
            "converted": code(converted), "repaired": code(repaired)}))
`;

function pythonMissing() {
  if (!existsSync(join(pythonBuild, "korvane")) || !readdirSync(join(pythonBuild, "korvane")).some((name) => name.startsWith("_native"))) {
    return `the Python module is not built in ${pythonBuild}`;
  }
  try {
    execFileSync(python, ["-c", "import korvane"], { env: { ...process.env, PYTHONPATH: pythonBuild }, stdio: "pipe" });
  } catch {
    return `${python} cannot import the module built in ${pythonBuild}`;
  }
  return false;
}

const missing = !existsSync(join(webBuild, "package/korvane.mjs"))
  ? `the web build is not in ${webBuild}`
  : !existsSync(nativeKorvane)
    ? `korvane is not built at ${nativeKorvane}`
    : pythonMissing();

const korvane = missing ? null : await import(join(webBuild, "package/korvane.mjs"));

describe("korvane, the page's library and Python agree on every document class", { skip: missing }, () => {
  const scratch = mkdtempSync(join(tmpdir(), "korvane-agree-"));
  after(() => rmSync(scratch, { recursive: true, force: true }));
  const folder = join(scratch, "in");
  if (!missing) writeFolder(folder, [...mixedFiles(), ...classFiles()]);
  const files = missing ? new Map() : filesUnder(folder);
  const native = missing ? new Map() : nativeVerdicts(folder);
  const converted = missing ? new Map() : nativeConversion(folder, join(scratch, "converted"));
  const repaired = missing ? new Map() : nativeConversion(folder, join(scratch, "repaired"), ["--repair"]);
  const fromPython = new Map();
  if (!missing) {
    const out = execFileSync(python, ["-c", script, folder], {
      env: { ...process.env, PYTHONPATH: pythonBuild, PYTHONDONTWRITEBYTECODE: "1" },
      maxBuffer: 1 << 26,
    });
    for (const line of out.toString("utf8").trim().split("\n")) {
      const record = JSON.parse(line);
      fromPython.set(record.path, record);
    }
  }
  const decoded = (text) => (text === null ? null : Buffer.from(text, "base64"));
  const languages = { lt: "Lithuanian", lv: "Latvian", ru: "Russian", pl: "Polish", de: "German", en: "English" };

  test("the verdicts", () => {
    const kinds = new Set();
    assert.deepEqual([...fromPython.keys()].sort(), [...files.keys()].sort());
    for (const [path, bytes] of files) {
      const expected = native.get(path);
      const page = korvane.detect(bytes);
      kinds.add(page.kind);
      assert.deepEqual(
        [page.verdict, page.charset, page.confidence, page.runnerUp, page.runnerUpConfidence, page.language, page.size, page.chain ?? [], page.declared],
        [expected.verdict, expected.charset, expected.confidence, expected.runner_up, expected.runner_up_confidence, expected.language, expected.size, expected.chain, expected.declared],
        `the page, ${path}`,
      );
      assert.equal(page.rival, expected.rival, `the page, ${path}`);
      assert.deepEqual(page.candidates, expected.candidates.map(({ charset, percent }) => ({ charset, percent })), `the page, ${path}`);
      const py = fromPython.get(path);
      const codepage = py.kind === "codepage";
      assert.deepEqual(
        [codepage ? py.codepage : py.kind, py.confidence, py.runner_up, py.runner_up_confidence, py.language, py.size, py.chain, py.utf8_cut, py.declared],
        [expected.verdict, expected.confidence, expected.runner_up, expected.runner_up_confidence ?? 0, codepage && expected.language ? languages[expected.language] : "", expected.size, expected.chain, expected.utf8_cut, expected.declared],
        `Python, ${path}`,
      );
    }
    assert.ok(kinds.size >= 6, `kinds met: ${[...kinds]}`);
  });

  test("the converted bytes", () => {
    for (const [path, bytes] of files) {
      const verdict = korvane.detect(bytes);
      const left = verdict.charset === null || korvane.plan(verdict).action === "refuse";
      const page = left ? bytes : Buffer.from(korvane.convert(bytes));
      assert.deepEqual(page, converted.get(path), `the page, ${path}`);
      assert.deepEqual(decoded(fromPython.get(path).converted) ?? bytes, converted.get(path), `Python, ${path}`);
    }
  });

  test("the repairs", () => {
    for (const [path, bytes] of files) {
      if (korvane.detect(bytes).kind !== "mojibake") {
        assert.equal(fromPython.get(path).repaired, null, path);
        continue;
      }
      const page = Buffer.from(korvane.convert(bytes, { repair: true }));
      assert.deepEqual(page, repaired.get(path), `the page, ${path}`);
      assert.deepEqual(decoded(fromPython.get(path).repaired), repaired.get(path), `Python, ${path}`);
    }
    // Each chain named is undone to the text it came from.
    for (const [path, original] of repairedTexts) {
      if (native.get(path).verdict === "mojibake") assert.deepEqual(repaired.get(path), original, path);
    }
  });
});
