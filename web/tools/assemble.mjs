// Assembles the npm package and the page around the WebAssembly module emscripten built.
// Usage: node assemble.mjs MODULE.js OUTPUT_FOLDER VERSION
//   OUTPUT_FOLDER/package/  korvane.mjs (the ES module), korvane_wasm.cjs, korvane.d.ts,
//                           package.json, README.md: what `npm publish` takes
//   OUTPUT_FOLDER/page/     index.html and korvane-page.js: the page, opened from disk or served
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [moduleFile, output, version] = process.argv.slice(2);
const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const source = (name) => readFileSync(join(web, name), "utf8");
const wasmModule = readFileSync(moduleFile, "utf8");
const api = source("src/api.js");

const packageFolder = join(output, "package");
mkdirSync(packageFolder, { recursive: true });
copyFileSync(moduleFile, join(packageFolder, "korvane_wasm.cjs"));
copyFileSync(join(web, "src/korvane.d.ts"), join(packageFolder, "korvane.d.ts"));
copyFileSync(join(web, "README.md"), join(packageFolder, "README.md"));
const manifest = JSON.parse(source("package.json"));
delete manifest.devDependencies;
delete manifest.scripts;
delete manifest.private;
manifest.version = version;
writeFileSync(join(packageFolder, "package.json"), JSON.stringify(manifest, null, 2) + "\n");
writeFileSync(
  join(packageFolder, "korvane.mjs"),
  `// korvane ${version}: Lithuanian text in the old 8-bit charsets, in WebAssembly.
import createKorvaneWasm from "./korvane_wasm.cjs";
${api}
const korvane = korvaneBind(await createKorvaneWasm());
export const { version, verdictKinds, detect, plan, convert, charsets, detectStream, convertStream,
  crc32, Detector, Converter, KorvaneError } = korvane;
export default korvane;
`,
);

// require("korvane"): the same API, the module instantiated synchronously (CommonJS has no
// top-level await) from the WebAssembly inline in korvane_wasm.cjs.
writeFileSync(
  join(packageFolder, "korvane.cjs"),
  `// korvane ${version}: Lithuanian text in the old 8-bit charsets, in WebAssembly (CommonJS).
"use strict";
const { readFileSync } = require("node:fs");
const createKorvaneWasm = require("./korvane_wasm.cjs");
const inline = /data:application\\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(
  readFileSync(require.resolve("./korvane_wasm.cjs"), "latin1"),
);
const wasm = {
  instantiateWasm(imports, receive) {
    const compiled = new WebAssembly.Module(Buffer.from(inline[1], "base64"));
    const instance = new WebAssembly.Instance(compiled, imports);
    receive(instance, compiled);
    return instance.exports;
  },
};
createKorvaneWasm(wasm);
${api}
module.exports = korvaneBind(wasm);
module.exports.default = module.exports;
`,
);

// The page is classic scripts only, which a page opened from disk may load; the worker is made
// from its source text held in the page's script, as a file:// page may start no worker from a
// file.
if (existsSync(join(web, "index.html"))) {
const pageFolder = join(output, "page");
mkdirSync(pageFolder, { recursive: true });
const worker = `${wasmModule}\n${api}\n${source("src/zip.js")}\n${source("src/worker.js")}`;
writeFileSync(
  join(pageFolder, "korvane-page.js"),
  `// korvane ${version}: the page's script, with its worker's source.\n` +
    `const KORVANE_WORKER_SOURCE = ${JSON.stringify(worker)};\n${source("src/zip.js")}\n${source("src/words.js")}\n${source("src/page.js")}`,
);
writeFileSync(join(pageFolder, "index.html"), source("index.html").replaceAll("@VERSION@", version));
}
