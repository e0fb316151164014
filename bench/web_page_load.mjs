// The page under a large load, in headless Chromium: a folder of 1,000 files, then one file of
// 100 MiB, each taken through the verdicts and the download. Prints how long each took and the
// longest the page's own thread went without running in each (a frozen tab would show seconds),
// from the moment the files are handed to the page, Chromium's own reading of the folder included.
// Needs the wasm build and web/'s npm packages. Usage: node bench/web_page_load.mjs
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const repository = join(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(repository, "web/package.json"));
const { chromium } = require("playwright-core");
const pageUrl = pathToFileURL(join(repository, "build/wasm/web/page/index.html")).href;
const scratch = mkdtempSync(join(tmpdir(), "korvane-load-"));

const line = execFileSync("iconv", ["-f", "UTF-8", "-t", "CP775"], {
  input: "Šiandien žąsys skrido virš ežero, o vaikai čiuožė ledu ir juokėsi.\r\n",
});
const many = join(scratch, "many");
for (let i = 0; i < 1000; ++i) {
  const folder = join(many, `aplankas-${i % 20}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `laiskas-${i}.txt`), Buffer.concat(Array(40 + (i % 30)).fill(line)));
}
const large = join(scratch, "didelis.txt");
writeFileSync(large, Buffer.concat(Array(Math.ceil((100 << 20) / line.length)).fill(line)).subarray(0, 100 << 20));

const browser = await chromium.launch({
  executablePath: process.env.KORVANE_CHROMIUM ?? execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"],
});

async function measure(what, input, path) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.waitForSelector("body[data-ready=true]");
  // The longest gap between two turns of a 10 ms timer on the page's thread.
  await page.evaluate(() => {
    window.longestGap = 0;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.longestGap = Math.max(window.longestGap, now - last);
      last = now;
    }, 10);
  });
  const longest = () => page.evaluate(() => {
    const gap = window.longestGap;
    window.longestGap = 0;
    return gap;
  });
  let started = Date.now();
  await page.setInputFiles(input, path);
  await page.waitForFunction(() => !document.querySelector("#download").disabled, null, { timeout: 300000 });
  const verdicts = (Date.now() - started) / 1000;
  const verdictsGap = await longest();
  started = Date.now();
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 300000 }), page.click("#download")]);
  await download.path();
  const converted = (Date.now() - started) / 1000;
  const convertGap = await longest();
  console.log(
    `${what}: verdicts ${verdicts.toFixed(1)} s (longest stall ${verdictsGap.toFixed(0)} ms), ` +
      `download ${converted.toFixed(1)} s (longest stall ${convertGap.toFixed(0)} ms)`,
  );
  await context.close();
}

try {
  await measure("1,000 files", "#pick-folder", many);
  await measure("one file of 100 MiB", "#pick-files", large);
} finally {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
}
