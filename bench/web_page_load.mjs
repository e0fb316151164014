// The page end to end in headless Chromium against `korvane convert -r --to utf-8` of the same
// folder, in several shapes: many small files and a few large ones (the verdicts, then the
// download). Each round runs the page, then korvane on a fresh copy, and the ratio is taken pair by
// pair (korvane's time over the page's: 1 is native speed); the median of the rounds is printed,
// with the longest the page's own thread went without running (a frozen tab would show seconds)
// and the peak resident size of the page's renderer and of the browser's own process (which holds
// a Blob download's parts).
//
// The page is served from 127.0.0.1, where it may keep files of its own: the save picker (which
// a headless browser cannot show) is stood in for by a file of the origin's private file system,
// a real FileSystemWritableFileStream as a chosen file's is. --save=blob takes the Blob download
// instead (no picker).
//
// Needs the release and wasm builds and web/'s npm packages.
// Usage: node bench/web_page_load.mjs [--page=DIR] [--rounds=N] [--save=picker|blob]
//        [--shapes=small,folder,large,one] [--profile] [--check]
//   small: 10,000 files of 2 KiB; folder: 1,000 files of 2.6-4.6 KiB; large: 4 files of 64 MiB;
//   one: one file of 100 MiB; huge: one file of 2 GiB; many: 70,000 files of 300 bytes;
//   zip64: a file of 4 GiB (its entry past 4 GiB) and a small one after it.
//   --check (with the picker) tests the saved zip with unzip -t and Python's zipfile, or compares
//   the one file saved with korvane's output.
//   --profile times the worker's steps (file reads, the verdict, plans, previews, the conversion,
//   CRC-32, the output) and prints where the time went.
import { execFileSync } from "node:child_process";
import { closeSync, cpSync, mkdirSync, openSync, readSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

const repository = join(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(repository, "web/package.json"));
const { chromium } = require("playwright-core");
const option = (name, fallback) => process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split("=")[1] ?? fallback;
const pageFolder = option("page", join(repository, "build/wasm/web/page"));
const rounds = Number(option("rounds", "3"));
const save = option("save", "picker");
const shapes = option("shapes", "small,folder,large,one").split(",");
const profiling = process.argv.includes("--profile");
const checking = process.argv.includes("--check");
const korvane = process.env.KORVANE_NATIVE ?? join(repository, "build/release/korvane");
const scratch = mkdtempSync(join(tmpdir(), "korvane-load-"));

const line = execFileSync("iconv", ["-f", "UTF-8", "-t", "CP775"], {
  input: "Šiandien žąsys skrido virš ežero, o vaikai čiuožė ledu ir juokėsi.\r\n",
});
const ofSize = (size) => Buffer.concat(Array(Math.ceil(size / line.length)).fill(line)).subarray(0, size);

function makeShape(name) {
  const folder = join(scratch, name, "aplankas");
  const files = {
    small: () => Array.from({ length: 10000 }, (_, i) => [`a-${i % 100}/laiskas-${i}.txt`, ofSize(2048)]),
    folder: () => Array.from({ length: 1000 }, (_, i) => [`a-${i % 20}/laiskas-${i}.txt`, ofSize(line.length * (40 + (i % 30)))]),
    large: () => Array.from({ length: 4 }, (_, i) => [`didelis-${i}.txt`, ofSize(64 << 20)]),
    one: () => [["didelis.txt", ofSize(100 << 20)]],
    huge: () => [],
    zip64: () => [["z-mazas.txt", ofSize(1000)]],
    many: () => Array.from({ length: 70000 }, (_, i) => [`a-${i % 700}/f-${i}.txt`, ofSize(300)]),
  }[name]();
  for (const [path, bytes] of files) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), bytes);
  }
  if (name === "huge" || name === "zip64") {
    // 2 or 4 GiB, written a piece at a time.
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(scratch, "piece"), ofSize(64 << 20));
    const pieces = name === "huge" ? 32 : 64;
    execFileSync("sh", ["-c", `for i in $(seq ${pieces}); do cat "$0"; done > "$1"`, join(scratch, "piece"), join(folder, "didelis.txt")]);
    rmSync(join(scratch, "piece"));
  }
  return folder;
}

// The page's folder over HTTP on 127.0.0.1.
const server = createServer((request, response) => {
  const path = normalize(join(pageFolder, decodeURIComponent(new URL(request.url, "http://x").pathname)));
  if (!path.startsWith(pageFolder)) return response.writeHead(403).end();
  try {
    const body = readFileSync(path.endsWith("/") ? join(path, "index.html") : path);
    response.writeHead(200, { "content-type": path.endsWith(".js") ? "text/javascript" : "text/html; charset=utf-8" }).end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const pageUrl = `http://127.0.0.1:${server.address().port}/index.html`;

// Wraps the worker's steps with timers (the worker is made from a Blob of its source: the text
// below goes after it). Each step's time counts once, in the outermost timed step under way.
const PROFILE = `
;(() => {
  const spent = {};
  self.korvaneProfile = spent;
  let depth = 0;
  const timed = (name, f) => function (...args) {
    if (depth > 0) return f.apply(this, args);
    depth += 1;
    const start = performance.now();
    try { return f.apply(this, args); } finally { depth -= 1; spent[name] = (spent[name] ?? 0) + performance.now() - start; }
  };
  const timedAsync = (name, f) => async function (...args) {
    const start = performance.now();
    try { return await f.apply(this, args); } finally { spent[name] = (spent[name] ?? 0) + performance.now() - start; }
  };
  Blob.prototype.arrayBuffer = timedAsync("file reads (awaited)", Blob.prototype.arrayBuffer);
  detectOne = timedAsync("verdicts: each file's whole turn", detectOne);
  const queued = detectQueued;
  detectQueued = (korvane, items) => {
    spent["verdicts: files given"] = (spent["verdicts: files given"] ?? 0) + items.length;
    spent["verdicts: last part given at"] = performance.now() - performance.timeOrigin + performance.timeOrigin - self.korvaneStart;
    return queued(korvane, items);
  };
  self.korvaneStart = performance.now();
  plansOf = timed("plans", plansOf);
  previewOf = timed("previews", previewOf);
  readingsOf = timed("readings", readingsOf);
  const post = self.postMessage.bind(self);
  self.postMessage = timed("messages to the page", post);
  Output.prototype.put = timed("output: copies into chunks", Output.prototype.put);
  Output.prototype.hand = timed("output: chunks handed on", Output.prototype.hand);
  Output.prototype.drain = timedAsync("output: writes awaited", Output.prototype.drain);
  Output.prototype.close = timedAsync("output: close", Output.prototype.close);
  korvaneReady.then((k) => {
    k.Detector.prototype.push = timed("verdict: detector", k.Detector.prototype.push);
    k.Detector.prototype.finish = timed("verdict: detector", k.Detector.prototype.finish);
    k.Converter.prototype.push = timed("conversion", k.Converter.prototype.push);
    const crc32 = k.crc32;
    k.crc32 = timed("CRC-32", crc32);
    const convert = k.convert;
    k.convert = timed("conversion", convert);
  });
  self.addEventListener("message", ({ data }) => {
    if (data.type === "profile") post({ type: "profile", spent });
  });
})();
`;

// Peak resident sizes (VmHWM) of the browser's process and of its renderers, in MiB.
function peaks(browserPid) {
  const result = { browser: 0, renderer: 0 };
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    let status;
    let command;
    try {
      status = readFileSync(`/proc/${pid}/status`, "utf8");
      command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
    } catch {
      continue;
    }
    const hwm = Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? 0) / 1024;
    if (Number(pid) === browserPid) result.browser = Math.max(result.browser, hwm);
    else if (command.includes("--type=renderer") && isUnder(Number(pid), browserPid)) result.renderer = Math.max(result.renderer, hwm);
  }
  return result;
}
function isUnder(pid, ancestor) {
  for (let at = pid; at > 1; ) {
    if (at === ancestor) return true;
    try {
      at = Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${at}/status`, "utf8"))[1]);
    } catch {
      return false;
    }
  }
  return false;
}

// The largest file under a folder: the page's saved file in the profile's private file system.
function largestUnder(folder) {
  let found = { path: null, size: -1 };
  const walk = (here) => {
    for (const entry of readdirSync(here, { withFileTypes: true })) {
      const path = join(here, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.isFile()) {
        const size = statSync(path).size;
        if (size > found.size) found = { path, size };
      }
    }
  };
  walk(folder);
  return found.path;
}

function checkSaved(path, nativeCopy) {
  const head = Buffer.alloc(4);
  const fd = openSync(path, "r");
  readSync(fd, head, 0, 4, 0);
  closeSync(fd);
  if (head.equals(Buffer.from("PK\x03\x04", "latin1"))) {
    const tested = execFileSync("unzip", ["-tq", path]).toString().trim();
    const script = "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(len(z.namelist()), z.testzip(), max(i.file_size for i in z.infolist()))";
    return `${tested}; zipfile: ${execFileSync("python3", ["-c", script, path]).toString().trim()}`;
  }
  const [name] = readdirSync(nativeCopy);
  execFileSync("cmp", [path, join(nativeCopy, name)]);
  return "the same bytes as korvane's";
}

async function runPage(folder, nativeCopy) {
  // An ordinary profile on disk, as a user's: a private one keeps its files and blobs in memory.
  const userData = mkdtempSync(join(scratch, "profile-"));
  const context = await chromium.launchPersistentContext(userData, {
    executablePath: process.env.KORVANE_CHROMIUM ?? execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"],
    acceptDownloads: true,
  });
  // The browser's own process: the launcher's child named chromium without a --type.
  const browserPid = Number(
    execFileSync("sh", ["-c", `pgrep -P ${process.pid} -f 'chrom' | head -1`]).toString().trim() || 0,
  );
  try {
    await context.addInitScript(
      ([mode, profile]) => {
        if (mode === "blob") window.showSaveFilePicker = undefined;
        else {
          window.showSaveFilePicker = async ({ suggestedName }) => {
            const root = await navigator.storage.getDirectory();
            return root.getFileHandle(suggestedName, { create: true });
          };
        }
        if (profile !== null) {
          const RealWorker = window.Worker;
          const workers = [];
          window.Worker = class extends RealWorker {
            constructor(...args) {
              super(...args);
              workers.push(this);
              this.addEventListener("message", ({ data }) => {
                if (data.type !== "verdicts") return;
                moment("first verdicts");
                window.korvaneMoments["last verdicts"] = performance.now();
              });
            }
          };
          // The page's side: when the picked files reach it, when it has listed them, and
          // when the first and the last verdicts come back.
          window.korvaneMoments = {};
          const moment = (name) => (window.korvaneMoments[name] ??= performance.now());
          document.addEventListener("change", () => {
            moment("files given to the page");
            setTimeout(() => moment("files listed"), 0);
          }, true);
          const send = RealWorker.prototype.postMessage;
          RealWorker.prototype.postMessage = function (...args) {
            const start = performance.now();
            try {
              return send.apply(this, args);
            } finally {
              const spent = window.korvaneMoments;
              spent["page: posting to the worker, ms"] = (spent["page: posting to the worker, ms"] ?? 0) + performance.now() - start;
              if (args[0]?.type === "detect") spent["page: last part posted"] = performance.now();
            }
          };
          window.korvaneAskProfile = (resolve) => {
            const worker = workers.at(-1);
            worker.addEventListener("message", ({ data }) => data.type === "profile" && resolve(data.spent));
            worker.postMessage({ type: "profile" });
          };
          const RealBlob = window.Blob;
          window.Blob = class extends RealBlob {
            constructor(parts, options) {
              const worker = typeof parts?.[0] === "string" && parts[0].includes("createKorvaneWasm");
              super(worker ? [...parts, profile] : parts, options);
            }
          };
        }
      },
      [save, profiling ? PROFILE : null],
    );
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(pageUrl);
    await page.waitForSelector("body[data-ready=true]");
    await page.evaluate(() => {
      window.longestGap = 0;
      let last = performance.now();
      setInterval(() => {
        const now = performance.now();
        window.longestGap = Math.max(window.longestGap, now - last);
        last = now;
      }, 10);
    });
    const started = Date.now();
    const startedThere = await page.evaluate(() => performance.now());
    await page.setInputFiles("#pick-folder", folder);
    await page.waitForFunction(() => !document.querySelector("#download").disabled, null, { timeout: 0, polling: 20 });
    const verdicts = (Date.now() - started) / 1000;
    const downloadStarted = Date.now();
    let size = null;
    if (save === "blob") {
      const [download] = await Promise.all([page.waitForEvent("download", { timeout: 0 }), page.click("#download")]);
      await download.path();
    } else {
      await page.click("#download");
      await page.waitForFunction(() => /^(Saved|The download|No file)/.test(document.querySelector("#status").textContent), null, { timeout: 0, polling: 20 });
      const said = await page.textContent("#status");
      if (!said.startsWith("Saved")) throw new Error(said);
      size = await page.evaluate(async () => {
        const root = await navigator.storage.getDirectory();
        for await (const handle of root.values()) return (await handle.getFile()).size;
        return 0;
      });
    }
    const download = (Date.now() - downloadStarted) / 1000;
    const gap = await page.evaluate(() => window.longestGap);
    const checked = checking && save !== "blob" ? checkSaved(largestUnder(userData), nativeCopy) : null;
    let timings = null;
    if (profiling) {
      timings = await page.evaluate(
        () =>
          new Promise((resolve) => {
            window.korvaneAskProfile((spent) => resolve({ spent, moments: window.korvaneMoments }));
            setTimeout(() => resolve(null), 2000);
          }),
      );
    }
    if (timings !== null) {
      for (const [name, at] of Object.entries(timings.moments)) timings.moments[name] = Math.round(name.endsWith("ms") ? at : at - startedThere);
      for (const [name, ms] of Object.entries(timings.spent)) timings.spent[name] = Math.round(ms);
    }
    const memory = peaks(browserPid);
    return { verdicts, download, gap, memory, size, profile: timings, checked };
  } finally {
    await context.close();
    rmSync(userData, { recursive: true, force: true });
  }
}

function runNative(folder, keep = false) {
  const copy = `${folder}-copy`;
  rmSync(copy, { recursive: true, force: true });
  cpSync(folder, copy, { recursive: true });
  execFileSync("sync");
  const started = process.hrtime.bigint();
  execFileSync(korvane, ["convert", "-r", "--to", "utf-8", "."], { cwd: copy, stdio: ["ignore", "ignore", "inherit"] });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (!keep) rmSync(copy, { recursive: true, force: true });
  return seconds;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

try {
  console.log(`save: ${save}; page ${pageFolder}; ${rounds} rounds, medians`);
  console.log("shape | verdicts s | download s | page s | korvane s | ratio | longest stall ms | renderer MiB | browser MiB");
  for (const shape of shapes) {
    const folder = makeShape(shape);
    const rows = [];
    for (let round = 0; round < rounds; ++round) {
      // Checking, korvane goes first and its output stays to compare.
      const native = checking ? runNative(folder, true) : 0;
      const page = await runPage(folder, `${folder}-copy`);
      const nativeTime = checking ? native : runNative(folder);
      rmSync(`${folder}-copy`, { recursive: true, force: true });
      if (page.checked !== null) console.log(`${shape}: ${page.checked}`);
      rows.push({ ...page, native: nativeTime, total: page.verdicts + page.download });
      if (page.profile) console.log(shape, JSON.stringify(page.profile));
    }
    const pick = (f) => median(rows.map(f));
    console.log(
      [
        shape,
        pick((r) => r.verdicts).toFixed(2),
        pick((r) => r.download).toFixed(2),
        pick((r) => r.total).toFixed(2),
        pick((r) => r.native).toFixed(2),
        `${pick((r) => r.native / r.total).toFixed(2)}x`,
        pick((r) => r.gap).toFixed(0),
        pick((r) => r.memory.renderer).toFixed(0),
        pick((r) => r.memory.browser).toFixed(0),
      ].join(" | "),
    );
    rmSync(join(scratch, shape), { recursive: true, force: true });
  }
} finally {
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
