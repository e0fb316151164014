// The page's worker: every byte of the user's files is read and converted here, so the page
// stays responsive with a thousand files or one of 100 MiB. It runs after the WebAssembly module
// (createKorvaneWasm), the API (korvaneBind) and the zip writer (KorvaneZip).
/* global createKorvaneWasm, korvaneBind, KorvaneZip */
"use strict";

// A module that cannot start (no WebAssembly: turned off, or a JIT-less engine) is said once,
// as is any failure at work: the page tells the user and starts a fresh worker.
const korvaneReady = createKorvaneWasm().then(korvaneBind);
korvaneReady.catch(() => self.postMessage({ type: "failed", stage: "start", noWasm: typeof WebAssembly !== "object" }));
// Read from a file at a time: large enough that the browser's cost of a read (a call out of the
// worker) is small beside its bytes', small enough that memory stays flat.
const READ_PIECE = 4 << 20;
// The start of a file shown in the preview, as bytes of the file.
const PREVIEW_BYTES = 4096;
const PREVIEW_LINES = 8;

// Files of a piece or less are read ahead, up to this many or this many bytes at once: each read
// is a call out of the worker that takes the browser a while, and waiting for one at a time left
// the worker idle for most of a folder of small files.
const READ_AHEAD = 64;
const READ_AHEAD_BYTES = 8 << 20;

// Starts reading the small files among the next items (each item's read kept on it).
function readAhead(items, from = 0) {
  let ahead = 0;
  for (const item of items.slice(from, from + READ_AHEAD)) {
    if (item.file.size > READ_PIECE || keptBytes.has(item.id)) continue;
    ahead += item.file.size;
    if (ahead > READ_AHEAD_BYTES) break;
    if (item.read === undefined) {
      item.read = item.file.arrayBuffer();
      item.read.catch(() => {}); // a failed read is reported when its file's turn comes
    }
  }
}

async function* piecesOf(file, read) {
  if (read !== undefined) {
    const bytes = new Uint8Array(await read);
    if (bytes.length > 0) yield bytes;
    return;
  }
  // Read into two buffers in turn, the next piece while this one is worked on: a read of its
  // own for each piece leaves a new buffer of 4 MiB behind each time, and the worker's memory
  // then grows by hundreds of MiB between collections.
  const reader = file.stream().getReader({ mode: "byob" });
  const fill = async (buffer) => {
    let filled = 0;
    while (filled < buffer.byteLength) {
      const { done, value } = await reader.read(new Uint8Array(buffer, filled));
      // The buffer comes back in the view, the last read's (at the end, empty) too.
      if (value !== undefined) buffer = value.buffer;
      if (done) break;
      filled += value.length;
    }
    return new Uint8Array(buffer, 0, filled);
  };
  const filling = (buffer) => {
    const reading = fill(buffer);
    reading.catch(() => {}); // a failed read is reported when it is awaited
    return reading;
  };
  try {
    let next = filling(new ArrayBuffer(Math.min(READ_PIECE, file.size)));
    let spare = file.size > READ_PIECE ? new ArrayBuffer(READ_PIECE) : null;
    for (;;) {
      const bytes = await next;
      if (bytes.length === 0) return;
      next = spare === null ? Promise.resolve(new Uint8Array(0)) : filling(spare);
      yield bytes;
      // Worked on: its buffer takes the piece after next.
      spare = bytes.length < READ_PIECE ? null : bytes.buffer;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
}

// The first lines of the head read as the charset, with U+FFFD where a byte means nothing there.
function previewOf(korvane, head, charset) {
  let text;
  try {
    let bytes = head;
    if (charset !== "utf-8") {
      const converter = new korvane.Converter({ from: charset, substitute: true });
      bytes = converter.push(head);
      converter.finish();
    }
    text = new TextDecoder().decode(bytes);
  } catch (error) {
    return String(error.message);
  }
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length > 1) lines.pop(); // the last one is cut by the window
  return lines.slice(0, PREVIEW_LINES).join("\n");
}

// The first lines of a mojibake file as they will be once repaired (the head cut after its last
// line end, so no character is cut).
function repairedPreview(korvane, head) {
  const end = head.lastIndexOf(0x0a);
  try {
    return previewOf(korvane, korvane.convert(end < 0 ? head : head.subarray(0, end + 1), { repair: true }), "utf-8");
  } catch (error) {
    return String(error.message);
  }
}

// The readings shown beside an unclear verdict: its most likely page and its rival, then the
// first page of each registry entry the classic candidates name.
function readingsOf(korvane, verdict) {
  const names = [];
  if (verdict.runnerUp !== null) names.push(verdict.runnerUp);
  if (verdict.rival !== null && !names.includes(verdict.rival)) names.push(verdict.rival);
  for (const candidate of verdict.candidates) {
    const page = charsetList(korvane).find((charset) => charset.entry === candidate.charset);
    if (page && !names.includes(page.name)) names.push(page.name);
  }
  return names.slice(0, 3);
}

let progressTotal = 0;
let progressDone = 0;
let lastProgress = 0;
function progress(bytes) {
  progressDone += bytes;
  const now = Date.now();
  if (now - lastProgress >= 50 || progressDone === progressTotal) {
    self.postMessage({ type: "progress", done: progressDone, total: progressTotal });
    lastProgress = now;
  }
}

// Verdicts go to the page in batches, at most one every 100 ms, so a thousand small files cost
// the page a few dozen updates, not a thousand. Each says how many bytes have been read and
// given to read in all (the page reads no file's size: each costs its thread a call out).
let verdicts = [];
let lastPost = 0;
let bytesRead = 0;
let bytesQueued = 0;
function postVerdict(verdict, last = false) {
  if (verdict !== null) verdicts.push(verdict);
  const now = Date.now();
  if (last || now - lastPost >= 100) {
    self.postMessage({ type: "verdicts", verdicts, read: bytesRead, queued: bytesQueued });
    verdicts = [];
    lastPost = now;
  }
}

// Files to detect arrive in several messages (the page sends a large set in parts, as handing
// over a thousand files at once holds its thread); one loop works through them in turn.
const detectQueue = [];
let detecting = false;

// What korvane convert does with the file, as the library plans it: by the verdict (a mojibake
// verdict repaired), and read as each charset the page offers instead.
// The plans depend on no more of the verdict than its kind, its page and its declaration, so a
// folder's files share a few sets of them (and each message carries a set once).
const planSets = new Map();
function plansOf(korvane, verdict) {
  const { kind, charset, declared } = verdict;
  const key = JSON.stringify([kind, charset, declared?.charset, declared?.source, declared?.block, declared?.label]);
  let plans = planSets.get(key);
  if (plans === undefined) {
    plans = { "": korvane.plan(verdict, { repair: true }) };
    for (const { name } of charsetList(korvane)) plans[name] = korvane.plan(verdict, { from: name });
    planSets.set(key, plans);
  }
  return plans;
}

let charsetsMade = null;
const charsetList = (korvane) => (charsetsMade ??= korvane.charsets());

// The bytes of small files read for their verdicts, kept for the download, up to this much in
// all: reading a file is a call out of the worker that costs the browser about as much as the
// verdict and the conversion together, and a folder of small files is read once, not twice. The
// download converts the bytes the verdict was made on.
const KEEP_BYTES = 64 << 20;
const keptBytes = new Map();
let keptSize = 0;

async function detectOne(korvane, { id, file, read }) {
  const detector = new korvane.Detector();
  let head = new Uint8Array(0);
  try {
    for await (const piece of piecesOf(file, read)) {
      if (head.length === 0) head = piece.slice(0, PREVIEW_BYTES);
      if (read !== undefined && keptSize + piece.length <= KEEP_BYTES) {
        keptBytes.set(id, piece);
        keptSize += piece.length;
      }
      detector.push(piece);
      bytesRead += piece.length;
      if (file.size > READ_PIECE) postVerdict(null);
    }
  } catch (error) {
    detector.free();
    postVerdict({ id, error: { status: "unreadable", detail: String(error.message) } });
    return;
  }
  const verdict = detector.finish();
  const shown = verdict.kind === "binary" ? null : (verdict.charset ?? verdict.runnerUp ?? "utf-8");
  postVerdict({
    id,
    verdict,
    plans: plansOf(korvane, verdict),
    preview: verdict.kind === "mojibake" ? repairedPreview(korvane, head) : shown === null ? "" : previewOf(korvane, head, shown),
    readings:
      verdict.charset === null && !["binary", "ascii", "mojibake"].includes(verdict.kind)
        ? readingsOf(korvane, verdict).map((charset) => ({ charset, text: previewOf(korvane, head, charset) }))
        : [],
  });
}

async function detectQueued(korvane, items) {
  detectQueue.push(...items);
  for (const { file } of items) bytesQueued += file.size;
  if (detecting) return;
  detecting = true;
  lastPost = Date.now();
  try {
    while (detectQueue.length > 0) {
      readAhead(detectQueue);
      await detectOne(korvane, detectQueue.shift());
    }
    postVerdict(null, true);
  } finally {
    detecting = false;
  }
}

async function previewAs(korvane, { id, file, charset }) {
  const head = new Uint8Array(await file.slice(0, PREVIEW_BYTES).arrayBuffer());
  self.postMessage({ type: "preview", id, charset, text: previewOf(korvane, head, charset) });
}

// The download goes out in chunks of this size: to the file the user chose (through a stream the
// page pipes there, at its pace), or as the parts of a Blob where the browser cannot write a file
// as it is made. Small files' entries share a chunk, so a thousand of them cost a few writes.
const CHUNK = 4 << 20;
// An entry is held until it is whole, up to this much, so a file that stops converting is left
// out with nothing of it written; a longer one streams, and a stop in it stops the download.
const HOLD = 16 << 20;
const MAX32 = 0xffffffff;

// The output failed: the stream to the chosen file broke (a full disk, a file taken away).
class Unsaved extends Error {}
// A file stopped converting after part of it was written.
class Stopped extends Error {
  constructor(id, error) {
    super(String(error.message));
    this.id = id;
    this.error = error;
  }
}

class Output {
  constructor(stream, type) {
    this.writer = stream === null ? null : stream.getWriter();
    this.parts = [];
    this.type = type;
    this.chunk = new Uint8Array(CHUNK);
    this.used = 0;
    // Chunks the stream has taken (copied across to the page), to fill again: a new one for each
    // would leave 4 MiB behind each time.
    this.spare = [];
  }

  // Copies the bytes in (they may be a view into the module's memory, valid only now).
  put(bytes) {
    for (let at = 0; at < bytes.length; ) {
      const size = Math.min(bytes.length - at, CHUNK - this.used);
      this.chunk.set(bytes.subarray(at, at + size), this.used);
      this.used += size;
      at += size;
      if (this.used === CHUNK) this.hand();
    }
  }

  hand() {
    const piece = this.used === CHUNK ? this.chunk : this.chunk.slice(0, this.used);
    this.parts.push(this.writer === null ? new Blob([piece]) : piece);
    this.chunk = (this.writer === null ? this.chunk : this.spare.pop()) ?? new Uint8Array(CHUNK);
    this.used = 0;
  }

  // Writes the full chunks to the stream as fast as it takes them (a Blob's parts are in the
  // browser's blob storage already).
  async drain() {
    if (this.writer === null) return;
    while (this.parts.length > 0) {
      try {
        await this.writer.ready;
      } catch (error) {
        throw new Unsaved(String(error?.message ?? error));
      }
      const piece = this.parts.shift();
      // Once written the chunk has been copied across; a failure shows at the next ready.
      this.writer.write(piece).then(() => piece.length === CHUNK && this.spare.push(piece), () => {});
    }
  }

  // The Blob of the download, or null once the stream has taken every byte.
  async close() {
    if (this.used > 0) this.hand();
    if (this.writer === null) return new Blob(this.parts, { type: this.type });
    await this.drain();
    try {
      await this.writer.close();
    } catch (error) {
      throw new Unsaved(String(error?.message ?? error));
    }
    return null;
  }

  // Nothing of it is kept: the chosen file is left as it was.
  abort(reason) {
    this.parts = [];
    this.writer?.abort(String(reason)).catch(() => {});
  }
}

// One file's output on its way into the zip (or as the download itself): held until whole or
// HOLD bytes, its CRC-32 taken as it comes.
class Entry {
  constructor(korvane, zip, output, { path, file }, large) {
    Object.assign(this, { korvane, zip, output, path, file, large });
    this.held = [];
    this.heldSize = 0;
    this.committed = false;
    this.crc = 0;
  }

  put(bytes) {
    if (bytes.length === 0) return;
    if (this.zip !== null) this.crc = this.korvane.crc32(bytes, this.crc);
    if (this.committed) {
      this.write(bytes);
      return;
    }
    this.held.push(bytes.slice());
    this.heldSize += bytes.length;
    if (this.heldSize > HOLD) this.commit();
  }

  write(bytes) {
    if (this.zip === null) this.output.put(bytes);
    else this.zip.data(bytes);
  }

  commit() {
    this.committed = true;
    this.zip?.begin(this.path, new Date(this.file.lastModified), this.large);
    for (const bytes of this.held) this.write(bytes);
    this.held = [];
  }

  end() {
    if (!this.committed) this.commit();
    this.zip?.end(this.crc);
  }
}

// Each item: { id, file, path, from }; from is a charset, or null to take the bytes as they are.
// One item comes back as itself, more as a zip keeping their paths; sink is the stream to the
// file the user chose, or null for a Blob.
async function convertAll(korvane, { items, sink }) {
  progressTotal = items.reduce((sum, item) => sum + item.file.size, 0);
  progressDone = 0;
  const single = items.length === 1;
  const output = new Output(sink ?? null, single ? "text/plain;charset=utf-8" : "application/zip");
  const zip = single ? null : new KorvaneZip.Writer((part) => output.put(part));
  const results = [];
  let written = 0;
  try {
    for (const [index, item] of items.entries()) {
      const { id, file, from, repair, rewrite } = item;
      readAhead(items, index);
      // Taken off the item, so that each file's bytes go once converted.
      const kept = keptBytes.get(id);
      const read = kept === undefined ? item.read : Promise.resolve(kept.buffer);
      item.read = null;
      // A code page's byte takes at most 3 bytes of UTF-8.
      const entry = new Entry(korvane, zip, output, item, file.size * (from === null ? 1 : 3) + 64 >= MAX32);
      let converter = null;
      try {
        if (repair || rewrite) {
          // Undoing a chain of readings, or rewriting a document's declaration of its charset,
          // takes the whole text at once (such files are small).
          entry.put(korvane.convert(new Uint8Array(await (read ?? file.arrayBuffer())), repair ? { repair: true } : { from }));
          progress(file.size);
        } else {
          converter = from === null ? null : new korvane.Converter({ from, to: "utf-8" });
          for await (const piece of piecesOf(file, read)) {
            if (converter === null) entry.put(piece);
            else converter.push(piece, (bytes) => entry.put(bytes));
            progress(piece.length);
            await output.drain();
          }
          if (converter !== null) entry.put(converter.finish());
        }
        entry.end();
      } catch (error) {
        if (error instanceof Unsaved) throw error;
        if (converter !== null) converter.free();
        const stop = { status: error.status ?? String(error.message), offset: error.offset };
        if (entry.committed) throw new Stopped(id, stop);
        results.push({ id, error: stop });
        continue;
      }
      results.push({ id, converted: from !== null });
      written += 1;
      await output.drain();
    }
    if (written === 0) {
      output.abort("nothing to download");
      self.postMessage({ type: "converted", outcome: "nothing", results });
      return;
    }
    zip?.finish();
    const blob = await output.close();
    self.postMessage({ type: "converted", outcome: "saved", blob, results });
  } catch (error) {
    output.abort(error.message);
    if (error instanceof Unsaved) self.postMessage({ type: "converted", outcome: "unsaved", detail: error.message, results });
    else if (error instanceof Stopped) self.postMessage({ type: "converted", outcome: "stopped", stopped: { id: error.id, error: error.error }, results });
    else throw error;
  }
}

self.onmessage = async ({ data }) => {
  let korvane;
  try {
    korvane = await korvaneReady;
  } catch {
    return; // said once, above
  }
  try {
    await handle(korvane, data);
  } catch (error) {
    self.postMessage({ type: "failed", stage: "work", step: data.type, detail: String(error?.message ?? error) });
  }
};

async function handle(korvane, data) {
  switch (data.type) {
    case "hello":
      self.postMessage({
        type: "ready",
        version: korvane.version,
        kinds: korvane.verdictKinds,
        charsets: korvane.charsets(),
      });
      break;
    case "detect":
      await detectQueued(korvane, data.items);
      break;
    case "preview":
      await previewAs(korvane, data);
      break;
    case "convert":
      await convertAll(korvane, data);
      break;
  }
}
