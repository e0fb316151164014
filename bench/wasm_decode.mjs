// The WebAssembly build's decoding rate in Node, measured as bench/decode_rate.cpp measures the
// native library's: a file read into memory, decoded to UTF-8 through the npm package's
// Converter in pieces, each piece of output handed to a sink that throws it away; five times
// over, the median printed (the first runs also wait for the engine's optimising compiler).
// With --whole, through the one-shot convert(), which returns all the output in a new array
// (against korvane_decode_rate --whole); with --whole --detect, convert() names the charset too.
// Usage: node bench/wasm_decode.mjs [--whole [--detect]] PACKAGE_FOLDER CODEPAGE FILE
import { readFileSync } from "node:fs";
import { join } from "node:path";

const args = process.argv.slice(2);
const whole = args[0] === "--whole" && args.shift() !== undefined;
const named = !(whole && args[0] === "--detect" && args.shift() !== undefined);
const [packageFolder, codepage, file] = args;
const { Converter, convert } = await import(join(packageFolder, "korvane.mjs"));
const bytes = readFileSync(file);
const piece = 1 << 20;
let produced = 0;
const sink = (out) => {
  produced += out.length;
};
const rates = [];
for (let run = 0; run < 5; ++run) {
  produced = 0;
  const started = process.hrtime.bigint();
  if (whole) {
    produced = convert(bytes, named ? { from: codepage } : {}).length;
  } else {
    const converter = new Converter({ from: codepage });
    for (let at = 0; at < bytes.length; at += piece) converter.push(bytes.subarray(at, at + piece), sink);
    produced += converter.finish().length;
  }
  rates.push(bytes.length / 2 ** 20 / (Number(process.hrtime.bigint() - started) / 1e9));
}
rates.sort((a, b) => a - b);
process.stdout.write(`${rates[2].toFixed(0)} MiB/s in, ${produced} bytes of UTF-8 out\n`);
