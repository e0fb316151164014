// The JavaScript API over the WebAssembly module: a plain function, so the same text serves the
// npm package (an ES module made around it) and the page's worker (a classic script).
// korvaneBind(wasm) takes the instantiated module and returns the API.
// eslint-disable-next-line no-unused-vars
function korvaneBind(wasm) {
  "use strict";
  const UTF8 = -1;
  // The library's status the API raises itself.
  const OUT_OF_MEMORY = 70;
  // Bytes handed to the library at a time: large inputs pass through in pieces of this size.
  const PIECE = 1 << 20;

  const text = (pointer) => (pointer === 0 ? null : wasm.UTF8ToString(pointer));
  const heap = () => wasm.HEAPU8;

  const kindNames = [];
  for (const unknown = text(wasm._korvane_verdict_kind_name(-1)); ; ) {
    const name = text(wasm._korvane_verdict_kind_name(kindNames.length));
    if (name === null || name === unknown) break;
    kindNames.push(name);
  }
  const codepageCount = wasm._korvane_web_codepage_count();
  const pages = [];
  for (let page = 0; page < codepageCount; ++page) {
    pages.push({
      name: text(wasm._korvane_web_codepage_name(page)),
      iconvName: text(wasm._korvane_web_codepage_iconv_name(page)),
      entry: text(wasm._korvane_web_codepage_entry_name(page)),
    });
  }
  const pageName = (page) => (page < 0 ? null : pages[page].name);
  const sideName = (page) => (page === UTF8 ? "utf-8" : pageName(page));

  class KorvaneError extends Error {
    constructor(status, offset, value) {
      const what = text(wasm._korvane_status_text(status));
      super(offset === undefined ? what : `${what} at byte ${offset}`);
      this.name = "KorvaneError";
      this.status = what;
      this.offset = offset;
      this.value = value;
    }
  }

  // A charset name as korvane takes it: utf-8, or a code page under any of its spellings.
  function charsetNumber(name) {
    if (typeof name !== "string") throw new TypeError("a charset name is a string");
    const page = findCharset(name);
    if (page < UTF8) throw new RangeError(`unknown charset '${name}'`);
    return page;
  }

  // The code page a name denotes, UTF8, or below UTF8 for none.
  function findCharset(name) {
    const size = wasm.lengthBytesUTF8(name) + 1;
    const pointer = wasm._malloc(size);
    wasm.stringToUTF8(name, pointer, size);
    const page = wasm._korvane_web_codepage_find(pointer, size - 1);
    wasm._free(pointer);
    return page;
  }

  function allocate(size) {
    const pointer = wasm._malloc(size);
    if (pointer === 0) throw new KorvaneError(OUT_OF_MEMORY);
    return pointer;
  }

  // Bytes as the API takes them: a Uint8Array (a Node Buffer is one), any other typed array or a
  // DataView as the bytes it views, an ArrayBuffer or SharedArrayBuffer whole.
  function bytesOf(input) {
    if (input instanceof Uint8Array) return input;
    if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    if (input instanceof ArrayBuffer || (typeof SharedArrayBuffer === "function" && input instanceof SharedArrayBuffer)) {
      return new Uint8Array(input);
    }
    const type = input === null ? "null" : typeof input === "object" ? (input.constructor?.name ?? "object") : typeof input;
    throw new TypeError(`bytes are a Uint8Array, another typed array, a DataView or an ArrayBuffer, not ${type}`);
  }

  // Calls each(pointer, size) for the bytes in pieces of at most PIECE, copied into the heap.
  function inPieces(input, room, each) {
    const bytes = bytesOf(input);
    for (let start = 0; start < bytes.length; start += PIECE) {
      const piece = bytes.subarray(start, Math.min(bytes.length, start + PIECE));
      heap().set(piece, room);
      each(room, piece.length);
    }
  }

  function readVerdict(pointer) {
    const kind = kindNames[wasm._korvane_web_verdict_kind(pointer)];
    const page = wasm._korvane_web_verdict_codepage(pointer);
    const runnerUp = wasm._korvane_web_verdict_runner_up(pointer);
    const candidates = [];
    const count = wasm._korvane_web_verdict_candidate_count(pointer);
    for (let i = 0; i < count; ++i) {
      candidates.push({
        charset: text(wasm._korvane_web_entry_name(wasm._korvane_web_verdict_candidate_entry(pointer, i))),
        percent: wasm._korvane_web_verdict_candidate_percent(pointer, i),
      });
    }
    const charset = kind === "utf-8" ? "utf-8" : pageName(page);
    const chain = [];
    const links = wasm._korvane_web_verdict_chain_length(pointer);
    for (let i = 0; i < links; ++i) chain.push(sideName(wasm._korvane_web_verdict_chain(pointer, i)));
    return {
      verdict: kind === "codepage" ? charset : kind,
      kind,
      charset,
      confidence: wasm._korvane_web_verdict_confidence(pointer),
      runnerUp: pageName(runnerUp),
      runnerUpConfidence: runnerUp < 0 ? null : wasm._korvane_web_verdict_runner_up_confidence(pointer),
      rival: pageName(wasm._korvane_web_verdict_rival(pointer)),
      size: wasm._korvane_web_verdict_size(pointer),
      language: text(wasm._korvane_web_verdict_language(pointer)) || null,
      chain,
      declared: readDeclared(pointer),
      candidates,
    };
  }

  // What the bytes declare of their charset, or null: as korvane detect --json says it. The
  // plan also reads whether a conversion may rewrite it, kept out of sight.
  const SOURCES = [null, "mark", "meta", "http-equiv", "xml", "css", "mail"];
  function readDeclared(pointer) {
    const source = SOURCES[wasm._korvane_web_verdict_declared_source(pointer)] ?? null;
    if (source === null) return null;
    const page = wasm._korvane_web_verdict_declared(pointer);
    const declared = {
      label: source === "mark" ? null : text(wasm._korvane_web_verdict_declared_label(pointer)),
      charset: page === -2 ? null : sideName(page),
      source,
      followed: wasm._korvane_web_verdict_declared_followed(pointer) !== 0,
    };
    Object.defineProperty(declared, "block", {
      value: wasm._korvane_web_verdict_declared_block(pointer),
      enumerable: false,
    });
    return declared;
  }

  // UTF-8 bytes with their declaration naming UTF-8, as a plan's rewriteDeclaration asks.
  function rewriteDeclaration(bytes) {
    const room = allocate(bytes.length * 2 + 20);
    try {
      heap().set(bytes, room);
      const out = room + bytes.length;
      const size = wasm._korvane_web_declaration_rewrite(room, bytes.length, out);
      return size < 0 ? bytes : heap().slice(out, out + size);
    } finally {
      wasm._free(room);
    }
  }

  // The verdict on a stream fed in pieces of any size; finish() gives it and frees the detector.
  class Detector {
    constructor() {
      this.detector = wasm._korvane_web_detector_create();
      if (this.detector === 0) throw new KorvaneError(OUT_OF_MEMORY);
      // Made for the first piece, at most PIECE (a small file takes a small room).
      this.room = 0;
      this.roomSize = 0;
    }
    push(bytes) {
      if (this.detector === 0) throw new Error("the detector is finished");
      const input = bytesOf(bytes);
      const need = Math.max(1, Math.min(PIECE, input.length));
      if (need > this.roomSize) {
        const room = allocate(need);
        wasm._free(this.room);
        Object.assign(this, { room, roomSize: need });
      }
      inPieces(input, this.room, (pointer, size) => wasm._korvane_detector_feed(this.detector, pointer, size));
    }
    finish() {
      if (this.detector === 0) throw new Error("the detector is finished");
      const verdict = wasm._korvane_web_verdict_create();
      if (verdict === 0) throw new KorvaneError(OUT_OF_MEMORY);
      wasm._korvane_web_detector_finish(this.detector, verdict);
      const result = readVerdict(verdict);
      wasm._korvane_web_verdict_free(verdict);
      this.free();
      return result;
    }
    free() {
      wasm._korvane_detector_free(this.detector);
      wasm._free(this.room);
      this.detector = 0;
      this.room = 0;
    }
  }

  function detect(bytes) {
    const detector = new Detector();
    try {
      detector.push(bytes);
    } catch (error) {
      detector.free();
      throw error;
    }
    return detector.finish();
  }

  // The library's plan for a verdict (of detect()): what korvane convert does with the input,
  // from options.from (the verdict's when left out or "auto") to options.to (UTF-8), a mojibake
  // verdict repaired with options.repair. action is "convert", "repair", "nothing" or "refuse";
  // reason says why for the last two ("ascii", "same"; "binary", "undecided", "utf-8", "declaration",
  // "not-utf-8").
  const ACTIONS = ["convert", "repair", "nothing", "refuse"];
  const REASONS = ["none", "ascii", "same", "binary", "undecided", "utf-8", "declaration", "not-utf-8"];
  function plan(verdict, options = {}) {
    const kind = kindNames.indexOf(verdict.kind);
    const page = verdict.kind === "codepage" ? charsetNumber(verdict.charset) : -1;
    const named = options.from !== undefined && options.from !== "auto";
    const names = [named ? options.from : null, options.to ?? "utf-8"].map((name) => {
      if (name === null) return 0;
      if (typeof name !== "string") throw new TypeError("a charset name is a string");
      const size = wasm.lengthBytesUTF8(name) + 1;
      const pointer = allocate(size);
      wasm.stringToUTF8(name, pointer, size);
      return pointer;
    });
    const declared = verdict.declared ?? null;
    const made = wasm._korvane_web_plan_create(
      kind,
      page,
      names[0],
      names[1],
      options.repair ? 1 : 0,
      declared === null || declared.charset === null ? -2 : charsetNumber(declared.charset),
      declared === null ? 0 : SOURCES.indexOf(declared.source),
      declared?.block ?? 0,
    );
    names.forEach((pointer) => pointer !== 0 && wasm._free(pointer));
    if (made === 0) {
      throw new RangeError(`unknown charset: no plan from '${options.from ?? "auto"}' to '${options.to ?? "utf-8"}'`);
    }
    const action = wasm._korvane_web_plan_action(made);
    const result = {
      action: ACTIONS[action] ?? "refuse",
      reason: REASONS[wasm._korvane_web_plan_reason(made)] ?? "unknown",
      from: ACTIONS[action] === undefined || action === 3 ? null : sideName(wasm._korvane_web_plan_source(made)),
      to: sideName(wasm._korvane_web_plan_target(made)),
      rewriteDeclaration: wasm._korvane_web_plan_rewrite_declaration(made) !== 0,
    };
    wasm._korvane_web_plan_free(made);
    return result;
  }

  function flagsOf(options) {
    return options.substitute ? 1 : 0;
  }

  // A conversion stream between two charsets: push() gives the converted bytes of each piece,
  // finish() what is left (nothing, or a stop) and frees the converter.
  class Converter {
    constructor(options = {}) {
      const from = charsetNumber(options.from ?? "utf-8");
      const to = charsetNumber(options.to ?? "utf-8");
      const flags = flagsOf(options);
      this.converter = wasm._korvane_web_converter_create(from, to, flags);
      if (this.converter === 0) throw new KorvaneError(OUT_OF_MEMORY);
      // The room is made for the first piece, at most PIECE: a small file's conversion takes a
      // small one.
      this.roomSize = 0;
      this.room = 0;
    }
    // With a sink, each piece of output is handed to it as a view into the module's memory,
    // valid only until the sink returns (so nothing is copied that the sink does not copy).
    push(bytes, sink) {
      if (this.converter === 0) throw new Error("the converter is finished");
      const input = bytesOf(bytes);
      const need = Math.max(1, Math.min(PIECE, input.length));
      if (need > this.roomSize) {
        const capacity = wasm._korvane_web_converter_bound(this.converter, need);
        const room = allocate(need + capacity);
        wasm._free(this.room);
        Object.assign(this, { room, roomSize: need, capacity });
      }
      const pieces = [];
      let total = 0;
      inPieces(input, this.room, (pointer, size) => {
        const out = this.room + this.roomSize;
        const status = wasm._korvane_web_converter_feed(this.converter, pointer, size, out, this.capacity);
        if (status !== 0) this.stop(status);
        const produced = wasm._korvane_web_converter_produced(this.converter);
        if (sink) {
          sink(heap().subarray(out, out + produced));
          return;
        }
        pieces.push(heap().slice(out, out + produced));
        total += produced;
      });
      if (sink) return undefined;
      if (pieces.length === 1) return pieces[0];
      const joined = new Uint8Array(total);
      let at = 0;
      for (const piece of pieces) {
        joined.set(piece, at);
        at += piece.length;
      }
      return joined;
    }
    finish() {
      const status = wasm._korvane_web_converter_finish(this.converter);
      if (status !== 0) this.stop(status);
      this.free();
      return new Uint8Array(0);
    }
    stop(status) {
      const error = new KorvaneError(
        status,
        wasm._korvane_web_converter_error_offset(this.converter),
        wasm._korvane_web_converter_error_value(this.converter),
      );
      this.free();
      throw error;
    }
    free() {
      if (this.converter === 0) return;
      wasm._korvane_web_converter_free(this.converter);
      wasm._free(this.room);
      this.converter = 0;
      this.room = 0;
    }
  }

  // Undoes the verdict's chain of wrong readings through the library's own repair, the policy
  // korvane --repair and the Python module follow: every layer undone exactly, or a stop.
  function repair(given, chain) {
    const bytes = bytesOf(given);
    const pages = chain.map(charsetNumber);
    const capacity = wasm._korvane_web_converter_bound(0, bytes.length);
    const input = allocate(bytes.length + 3 + pages.length * 4 + 4 + capacity);
    try {
      const chainAt = input + bytes.length + ((4 - (bytes.length % 4)) % 4);
      const producedAt = chainAt + pages.length * 4;
      const out = producedAt + 4;
      heap().set(bytes, input);
      const view = new DataView(heap().buffer);
      pages.forEach((page, i) => view.setInt32(chainAt + i * 4, page, true));
      const status = wasm._korvane_repair(input, bytes.length, chainAt, pages.length, out, capacity, producedAt);
      if (status !== 0) throw new KorvaneError(status);
      const produced = new DataView(heap().buffer).getUint32(producedAt, true);
      return heap().slice(out, out + produced);
    } finally {
      wasm._free(input);
    }
  }

  // A charset named as from is taken as it is; otherwise, and to repair, the library's plan says.
  function convert(input, options = {}) {
    const bytes = bytesOf(input);
    const named = options.from !== undefined && options.from !== "auto";
    const to = options.to ?? "utf-8";
    let from = options.from;
    let rewrite = false;
    if (!named || options.repair) {
      // A target that is no charset is refused by the conversion below, as a named one is.
      const known = typeof to === "string" && findCharset(to) >= UTF8;
      const verdict = detect(bytes);
      const planned = plan(verdict, { to: known ? to : "utf-8", repair: options.repair });
      if (planned.action === "repair") {
        const text = repair(bytes, verdict.chain);
        return charsetNumber(to) === UTF8 ? text : convert(text, { ...options, repair: false, from: "utf-8", to });
      }
      if (!named && planned.action === "refuse" && planned.reason === "declaration") {
        throw new RangeError(`its declaration of ${verdict.declared.label} cannot be rewritten safely`);
      }
      if (!named && planned.action === "refuse") {
        throw new RangeError(`the verdict is ${verdict.verdict}: name the charset with from`);
      }
      if (!named) from = planned.from;
      rewrite = planned.rewriteDeclaration;
    } else if (typeof to === "string" && findCharset(to) === UTF8 && typeof from === "string" && findCharset(from) >= UTF8) {
      // A page named still has its declaration rewritten, as korvane convert --from does.
      const planned = plan(detect(bytes), { from, to });
      if (planned.action === "refuse" && planned.reason === "declaration") {
        throw new RangeError("its declaration cannot be rewritten safely");
      }
      rewrite = planned.rewriteDeclaration;
    }
    const converter = new Converter({ ...options, from });
    try {
      const converted = convertWhole(converter, bytes);
      return rewrite ? rewriteDeclaration(converted) : converted;
    } catch (error) {
      converter.free();
      throw error;
    }
  }

  // All the output of bytes through a converter, each piece copied once out of the module's
  // memory, into one buffer: sized from the first piece's output (exactly, for an input of one
  // piece), grown by half when the rest comes out longer, and handed back as a view of the
  // bytes written.
  function convertWhole(converter, bytes) {
    let result = new Uint8Array(0);
    let size = 0;
    converter.push(bytes, (out) => {
      if (size + out.length > result.length) {
        const estimate =
          size === 0 ? Math.ceil((out.length / Math.min(bytes.length, PIECE)) * bytes.length * 1.01) : 0;
        const grown = new Uint8Array(Math.max(size + out.length, estimate, Math.ceil(result.length * 1.5)));
        grown.set(result.subarray(0, size));
        result = grown;
      }
      result.set(out, size);
      size += out.length;
    });
    converter.finish();
    return size === result.length ? result : result.subarray(0, size);
  }

  async function detectStream(source) {
    const detector = new Detector();
    try {
      for await (const piece of source) detector.push(piece);
    } catch (error) {
      detector.free();
      throw error;
    }
    return detector.finish();
  }

  async function* convertStream(source, options = {}) {
    if (options.from === undefined || options.from === "auto") {
      throw new RangeError("a stream is converted from a named charset");
    }
    const converter = new Converter(options);
    try {
      for await (const piece of source) {
        const out = converter.push(piece);
        if (out.length > 0) yield out;
      }
      const tail = converter.finish();
      if (tail.length > 0) yield tail;
    } finally {
      converter.free();
    }
  }

  // The CRC-32 of the bytes following those whose CRC-32 is crc (0 to start): a zip entry's, the
  // same as zlib's crc32. Bytes in the module's memory (a converter's output handed to a sink)
  // are read where they are; others are copied in a piece at a time.
  let crcRoom = 0;
  function crc32(input, crc = 0) {
    const bytes = bytesOf(input);
    if (bytes.buffer === heap().buffer) return wasm._korvane_web_crc32(crc, bytes.byteOffset, bytes.length) >>> 0;
    if (crcRoom === 0) crcRoom = allocate(PIECE);
    let c = crc;
    inPieces(bytes, crcRoom, (pointer, size) => {
      c = wasm._korvane_web_crc32(c, pointer, size);
    });
    return c >>> 0;
  }

  function charsets() {
    return [{ name: "utf-8", iconvName: "UTF-8", entry: null }, ...pages.map((page) => ({ ...page }))];
  }

  return {
    version: text(wasm._korvane_version_string()),
    verdictKinds: kindNames.slice(),
    detect,
    plan,
    convert,
    charsets,
    detectStream,
    convertStream,
    crc32,
    Detector,
    Converter,
    KorvaneError,
  };
}
