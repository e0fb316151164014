// The page: files in, a verdict for each, a zip of UTF-8 files out. The bytes are read and
// converted only in the worker (KORVANE_WORKER_SOURCE); this script keeps the table.
/* global KORVANE_WORKER_SOURCE, KorvaneWords, KorvaneZip */
(() => {
  "use strict";

  const words = KorvaneWords;


  // Up to this many files, each preview is shown whole.
  const OPEN_PREVIEWS = 30;
  const $ = (selector) => document.querySelector(selector);
  const table = $("#files");
  const body = table.querySelector("tbody");
  const progress = $("#progress");
  const status = $("#status");
  const languageChoice = $("#language");
  const download = $("#download");
  const more = $("#more");

  let language = (navigator.language || "en").toLowerCase().startsWith("lt") ? "lt" : "en";
  let charsets = [];
  let entries = []; // { id, file, path, name, verdict, plans, override, row, failed }
  let byId = new Map(); // the entries by id; ids are never reused, so a cleared file's late verdict finds none
  let nextId = 0;
  let names = new Set(); // the entries' names in the zip, each once
  let detecting = 0;
  let statusWords = null; // the last status, said again in the other language

  const w = () => words[language];
  // The worker, started again after it fails at work; cannot says why it cannot start at all.
  let worker = null;
  let started = false;
  let cannot = null;
  let converting = false;
  // The download under way: its name, and where it streams to the chosen file, the pipe there
  // (saving: null when every byte is written, else the error) and the means to stop it.
  let job = null;

  function startWorker() {
    started = false;
    try {
      worker = new Worker(URL.createObjectURL(new Blob([KORVANE_WORKER_SOURCE], { type: "text/javascript" })));
    } catch {
      failed({ stage: "start" });
      return;
    }
    worker.onmessage = onWorkerMessage;
    worker.onerror = (event) => {
      event.preventDefault();
      failed({ stage: started ? "died" : "start" });
    };
    worker.onmessageerror = () => failed({ stage: "died" });
    worker.postMessage({ type: "hello" });
  }

  // A failure of the worker: at start it stays (the pickers then say so again); at work the
  // worker is started afresh, the files it had not read marked, and the page goes on.
  function failed({ stage, step, noWasm, detail }) {
    status.title = detail ?? "";
    worker?.terminate();
    worker = null;
    if (stage === "start") {
      // The module may fail before it can say why; the page's engine runs the worker's too.
      cannot = noWasm || typeof WebAssembly !== "object" ? "noWasm" : "failedStart";
      document.body.dataset.ready = "failed";
    }
    for (const entry of entries) {
      if (entry.verdict === null && entry.failed === null) {
        entry.failed = { status: "not read" };
        renderRow(entry, true);
      }
    }
    detecting = 0;
    converting = false;
    job?.stop?.abort();
    job = null;
    progress.value = 0;
    const words = () => (cannot !== null ? w()[cannot] : stage === "died" ? w().died : w().failedStep(w().steps[step] ?? step));
    say(words);
    download.disabled = cannot !== null || !entries.some((entry) => ["convert", "repair", "keep"].includes(planFor(entry)?.action));
    if (cannot === null) startWorker();
  }

  function say(make) {
    statusWords = make;
    status.textContent = make();
  }

  function setLanguage(chosen) {
    language = chosen;
    languageChoice.value = chosen;
    document.documentElement.lang = chosen;
    document.title = w().title;
    for (const element of document.querySelectorAll("[data-text]")) element.textContent = w()[element.dataset.text];
    for (const entry of entries) renderRow(entry);
    if (more) more.textContent = w().more(Math.min(entries.length - rowsShown, ROWS_AT_ONCE), entries.length - rowsShown);
    if (statusWords !== null) status.textContent = statusWords();
  }

  // What happens to a file when the zip is made, as korvane convert decides it: the library's
  // plan for its verdict (the worker's, for each charset it may be read as) — binary files are
  // left out, plain ASCII and UTF-8 kept, a page converted; the rest waits for a choice.
  function planFor(entry) {
    const { verdict, override } = entry;
    if (entry.failed) return { action: "failed", why: entry.failed };
    if (!verdict) return null;
    const planned = entry.plans[override ?? ""];
    if (planned.action === "repair") return { action: "repair", chain: verdict.chain };
    if (planned.action === "convert") return { action: "convert", from: planned.from, rewrite: planned.rewriteDeclaration === true };
    if (planned.action === "nothing") return { action: "keep" };
    if (planned.reason === "binary") return { action: "skip" };
    if (planned.reason === "utf-8") return { action: "refuse" };
    if (planned.reason === "not-utf-8") return { action: "notUtf8" };
    if (planned.reason === "declaration") return { action: "declaration" };
    return { action: "choose" };
  }

  // Why a file is left out, for the summary line.
  function outReason(entry, plan) {
    if (plan.action === "skip") return "binary";
    if (plan.action === "failed") return "failed";
    if (plan.action === "notUtf8") return "not-utf-8";
    if (plan.action === "refuse") return "refused";
    if (plan.action === "declaration") return "declaration";
    const kind = entry.verdict?.kind;
    return ["unclear", "too-short", "too-few-letters", "no-letters", "other-language"].includes(kind) ? kind : "other";
  }

  // Bidirectional controls in a name would reorder it on screen: each is shown as its code.
  const BIDI = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/gu;
  const visible = (text) =>
    text.replace(BIDI, (c) => `⟨U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}⟩`);

  // The charset the preview reads the file as: the user's choice, the verdict's, or for an unclear
  // verdict its most likely page.
  function shownCharset(entry) {
    return entry.override ?? entry.verdict.charset ?? entry.verdict.runnerUp ?? "utf-8";
  }

  // The language of a verdict in the interface's words: the library's tag named by the browser;
  // a page of a Lithuanian entry reads Lithuanian where the library names no language.
  function languageWords(verdict) {
    const tag = verdict.language ?? (charsets.find((charset) => charset.name === verdict.charset)?.entry ? "lt" : null);
    if (tag === null) return null;
    if (tag === "lt") return w().lithuanian;
    try {
      return new Intl.DisplayNames([language], { type: "language" }).of(tag) ?? tag;
    } catch {
      return tag;
    }
  }

  function verdictWords(verdict) {
    const page = verdict.charset === null ? null : verdict.charset.toUpperCase();
    if (verdict.kind === "codepage") {
      // A declaration the text reads otherwise is named, as korvane detect names it.
      const declared = verdict.declared;
      const otherwise =
        declared && !declared.followed && declared.label ? w().declaredOtherwise(declared.label, page) : null;
      return [page, languageWords(verdict), w().confidence(verdict.confidence), otherwise].filter(Boolean).join(", ");
    }
    const kind = w().kinds[verdict.kind] ?? verdict.kind;
    if (verdict.chain.length > 0) return `${kind}: ${verdict.chain.map((name) => name.toUpperCase()).join(" → ")}`;
    const spoken = verdict.kind === "utf-8" ? null : languageWords(verdict);
    return [kind, page === null || verdict.kind === "utf-8" ? null : page, spoken].filter(Boolean).join(", ");
  }

  function element(tag, properties = {}, children = []) {
    const made = Object.assign(document.createElement(tag), properties);
    made.append(...children);
    return made;
  }

  // The charsets to choose from, made once for each language and cloned for each row.
  let selectTemplate = null;
  function charsetSelect(entry) {
    if (selectTemplate === null || selectTemplate.dataset.language !== language) {
      selectTemplate = element("select", { className: "override" });
      selectTemplate.dataset.language = language;
      selectTemplate.append(element("option", { value: "", textContent: w().auto }));
      for (const charset of charsets) {
        selectTemplate.append(element("option", { value: charset.name, textContent: charset.name.toUpperCase() }));
      }
    }
    const select = selectTemplate.cloneNode(true);
    select.setAttribute("aria-label", `${w().charset}: ${visible(entry.path)}`);
    select.value = entry.override ?? "";
    select.addEventListener("change", () => {
      entry.override = select.value === "" ? null : select.value;
      entry.failed = null;
      entry.done = false;
      const shown = shownCharset(entry);
      worker?.postMessage({ type: "preview", id: entry.id, file: entry.file, charset: shown });
      renderRow(entry, true);
      sayReady();
    });
    return select;
  }

  function renderRow(entry, keepSelect = false) {
    const row = entry.row;
    if (row === null) return;
    const plan = planFor(entry);
    const verdict = entry.verdict;
    row.dataset.path = entry.path;
    row.dataset.verdict = verdict ? verdict.verdict : "";
    row.dataset.charset = verdict && verdict.charset !== null ? verdict.charset : "";
    row.dataset.confidence = verdict ? String(verdict.confidence) : "";
    row.dataset.plan = plan ? plan.action : "";
    const cells = row.children;
    cells[0].dataset.label = w().file;
    row.dataset.name = entry.name;
    cells[0].replaceChildren(visible(entry.path));
    if (entry.name !== entry.path) cells[0].append(element("div", { className: "saved-as", textContent: w().savedAs(visible(entry.name)) }));
    cells[1].dataset.label = w().verdict;
    cells[1].replaceChildren(
      element("div", { className: "verdict", textContent: verdict ? verdictWords(verdict) : "…" }),
      element("div", {
        className: `plan${plan && ["choose", "refuse", "notUtf8", "declaration", "failed"].includes(plan.action) ? " refused" : ""}`,
        textContent: plan ? planText(plan, entry.done) : "",
      }),
    );
    cells[2].dataset.label = w().charset;
    if (!keepSelect || cells[2].firstChild === null) cells[2].replaceChildren(charsetSelect(entry));
    cells[2].firstChild.disabled = !verdict || verdict.kind === "binary" || verdict.kind === "ascii";
    cells[3].dataset.label = w().preview;
    const preview = [];
    if (entry.preview && entries.length <= OPEN_PREVIEWS) {
      preview.push(element("pre", { className: "preview", textContent: entry.preview }));
    } else if (entry.preview) {
      // Many files: the first line shows, the rest opens on demand (and costs no layout till then).
      const first = entry.preview.split("\n", 1)[0];
      preview.push(
        element("details", { className: "preview" }, [
          element("summary", { textContent: first }),
          element("pre", { textContent: entry.preview }),
        ]),
      );
    }
    if (entry.readings && entry.readings.length > 0 && entry.override === null) {
      const details = element("details", {}, [element("summary", { textContent: w().readings })]);
      for (const reading of entry.readings) {
        details.append(
          element("div", { className: "reading-name", textContent: reading.charset.toUpperCase() }),
          element("pre", { className: "reading", textContent: reading.text }),
        );
      }
      preview.push(details);
    }
    cells[3].replaceChildren(...preview);
  }

  // The plan as a plan until the download has done it.
  function planText(plan, done = false) {
    const texts = done && w().done[plan.action] !== undefined ? w().done : w().plans;
    if (plan.action === "convert") return texts.convert(plan.from.toUpperCase());
    if (plan.action === "repair") return texts.repair(plan.chain.map((name) => name.toUpperCase()).join(" → "));
    if (plan.action === "failed") {
      const what = w().stops[plan.why.status] ?? plan.why.status;
      return texts.failed(plan.why.offset === undefined ? what : w().at(what, plan.why.offset));
    }
    return texts[plan.action];
  }

  function sayReady() {
    const counts = { total: entries.length, convert: 0, keep: 0, out: {} };
    for (const entry of entries) {
      const plan = planFor(entry);
      if (plan === null) continue;
      if (["convert", "repair"].includes(plan.action)) counts.convert += 1;
      else if (plan.action === "keep") counts.keep += 1;
      else {
        const why = outReason(entry, plan);
        counts.out[why] = (counts.out[why] ?? 0) + 1;
      }
    }
    say(() => w().summary(counts));
    download.disabled =
      detecting > 0 || !entries.some((entry) => ["convert", "repair", "keep"].includes(planFor(entry)?.action));
  }

  // The table holds rows for the first files only, more on demand: a thousand rows with their
  // choices would cost the page seconds to lay out.
  const ROWS_AT_ONCE = 100;
  // The first part small, so the worker starts at once; then larger ones, as each turn between
  // them costs the page at least the browser's 4 ms timer step.
  const FIRST_FILES_PER_MESSAGE = 50;
  const FILES_PER_MESSAGE = 500;
  let rowsShown = 0;
  let bytesQueued = 0;
  let bytesRead = 0;
  let readAtClear = 0;
  let queuedAtClear = 0;

  function showRows(count) {
    const rows = [];
    for (const entry of entries.slice(rowsShown, rowsShown + count)) {
      entry.row = element("tr", {}, [element("td", { className: "path" }), element("td"), element("td"), element("td")]);
      renderRow(entry);
      rows.push(entry.row);
    }
    rowsShown += rows.length;
    body.append(...rows);
    const left = entries.length - rowsShown;
    more.classList.toggle("hidden", left === 0);
    more.textContent = w().more(Math.min(left, ROWS_AT_ONCE), entries.length - rowsShown);
  }

  // The name of a path in the zip: its components made safe (KorvaneZip.entryName), then made
  // unique with " (2)", " (3)"… before the extension where another file has it (the same file
  // picked twice, or names equal in NFC).
  function uniqueName(path) {
    const safe = KorvaneZip.entryName(path);
    let name = safe;
    const slash = safe.lastIndexOf("/");
    const dot = safe.lastIndexOf(".");
    const stem = dot > slash + 1 ? safe.slice(0, dot) : safe;
    const extension = dot > slash + 1 ? safe.slice(dot) : "";
    for (let n = 2; names.has(name); ++n) name = `${stem} (${n})${extension}`;
    names.add(name);
    return name;
  }

  function addFiles(found) {
    if (found.length === 0) return;
    const added = found.map(({ file, path }) => ({
      id: nextId++, file, path, name: uniqueName(path), done: false, verdict: null, plans: null, override: null, row: null, failed: null,
    }));
    // Rows by path, as a file manager lists them; the table is laid out again in that order.
    const collator = new Intl.Collator(language, { numeric: true });
    entries = entries.concat(added).sort((a, b) => collator.compare(a.path, b.path) || a.id - b.id);
    for (const entry of added) byId.set(entry.id, entry);
    const shown = rowsShown;
    for (const entry of entries) entry.row = null;
    body.replaceChildren();
    rowsShown = 0;
    showRows(Math.max(shown, ROWS_AT_ONCE));
    if (cannot !== null) {
      for (const entry of added) entry.failed = { status: "not read" };
    }
    table.classList.remove("hidden");
    $("#actions").classList.remove("hidden");
    if (cannot !== null) {
      showRows(0);
      for (const entry of added) renderRow(entry, true);
      say(() => w()[cannot]);
      return;
    }
    detecting += added.length;
    download.disabled = true;
    say(() => w().reading(entries.length - detecting, entries.length));
    // In parts: handing a worker a thousand files in one message holds this thread a while.
    const send = (from) => {
      const to = from + (from === 0 ? FIRST_FILES_PER_MESSAGE : FILES_PER_MESSAGE);
      const part = added.slice(from, to);
      worker?.postMessage({ type: "detect", items: part.map(({ id, file }) => ({ id, file })) });
      if (to < added.length) setTimeout(() => send(to), 0);
    };
    send(0);
  }

  // Reading progress: the bytes the worker has read against those it was given, since the list
  // was last cleared.
  function showProgress(read, queued) {
    bytesRead = read;
    bytesQueued = queued;
    progress.max = Math.max(1, bytesQueued - queuedAtClear);
    progress.value = bytesRead - readAtClear;
  }

  // A dropped folder is read through its entries, each file with its path inside the drop.
  async function filesOfEntry(entry, found) {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      found.push({ file, path: entry.fullPath.replace(/^\//, "") });
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const child of batch) await filesOfEntry(child, found);
      }
    }
  }

  function fromInput(input) {
    addFiles([...input.files].map((file) => ({ file, path: file.webkitRelativePath || file.name })));
    input.value = "";
  }

  function archiveName() {
    const tops = new Set(entries.map((entry) => entry.name.split("/")[0]));
    const single = tops.size === 1 && entries[0].name.includes("/") ? [...tops][0] : "korvane";
    return `${single}-utf-8.zip`;
  }

  function onWorkerMessage({ data }) {
    switch (data.type) {
      case "ready":
        started = true;
        charsets = data.charsets;
        document.body.dataset.ready = "true";
        break;
      case "failed":
        failed(data);
        break;
      case "progress":
        progress.max = Math.max(1, data.total);
        progress.value = data.done;
        break;
      case "verdicts":
        for (const result of data.verdicts) {
          const entry = byId.get(result.id);
          if (entry === undefined) continue;
          if (result.error) entry.failed = result.error;
          else {
            const { verdict, plans, preview, readings } = result;
            Object.assign(entry, { verdict, plans, preview, readings });
          }
          detecting -= 1;
          renderRow(entry, true);
        }
        showProgress(data.read, data.queued);
        if (detecting === 0) {
          progress.value = progress.max;
          sayReady();
        }
        else say(() => w().reading(entries.length - detecting, entries.length));
        break;
      case "preview": {
        const entry = byId.get(data.id);
        if (entry && shownCharset(entry) === data.charset) {
          entry.preview = data.text;
          renderRow(entry, true);
        }
        break;
      }
      case "converted":
        finishDownload(data);
        break;
    }
  }

  // Why a file could not be written, in the interface's words (the browser's own in the title).
  function unsavedReason(error) {
    const name = typeof error === "object" && error !== null ? error.name : "";
    if (name === "QuotaExceededError") return "full";
    if (name === "NotAllowedError" || name === "SecurityError") return "denied";
    return "other";
  }

  async function finishDownload(data) {
    const done = job;
    job = null;
    for (const result of data.results) {
      const entry = byId.get(result.id);
      if (entry === undefined) continue;
      if (result.error) entry.failed = result.error;
      else entry.done = data.outcome === "saved";
      renderRow(entry, true);
    }
    progress.value = progress.max;
    let error = data.detail ?? null;
    if (done?.saving) {
      if (data.outcome !== "saved") done.stop.abort();
      const piped = await done.saving;
      if (data.outcome === "saved" && piped !== null) data.outcome = "unsaved";
      error = piped ?? error;
    }
    if (data.outcome === "saved" && done?.saving) {
      say(() => w().saved(done.name));
    } else if (data.outcome === "saved") {
      const link = element("a", { href: URL.createObjectURL(data.blob), download: done.name });
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      // The page cannot see the browser's download end: it says what it did.
      say(() => w().handedOver(done.name));
    } else if (data.outcome === "stopped") {
      const entry = byId.get(data.stopped.id);
      if (entry !== undefined) {
        entry.failed = data.stopped.error;
        renderRow(entry, true);
      }
      say(() => w().stopped(entry === undefined ? "" : visible(entry.path)));
    } else if (data.outcome === "unsaved") {
      status.title = String(error?.message ?? error ?? "");
      const why = unsavedReason(error);
      say(() => w().unsaved(w().unsavedReasons[why], done.name));
    } else {
      say(() => w().nothing);
    }
    converting = false;
    download.disabled = false;
  }

  // The file to save to, chosen where the browser lets the page write one as it is made (the File
  // System Access API): the download then streams there, and memory stays that of a piece.
  // Elsewhere, or where the choice is refused, the download is a Blob of the pieces, which the
  // browser's blob storage holds (on disk in an ordinary window) until it is saved.
  async function chosenFile(name) {
    if (typeof window.showSaveFilePicker !== "function") return null;
    let handle;
    try {
      const zip = name.endsWith(".zip") ? { types: [{ description: "ZIP", accept: { "application/zip": [".zip"] } }] } : {};
      handle = await window.showSaveFilePicker({ suggestedName: name, ...zip });
    } catch (error) {
      if (error?.name === "AbortError") return "cancelled";
      return null;
    }
    const writable = await handle.createWritable();
    const pipe = new TransformStream();
    const stop = new AbortController();
    const saving = pipe.readable.pipeTo(writable, { signal: stop.signal }).then(
      () => null,
      (error) => error ?? new Error("the file was not written"),
    );
    return { name: handle.name || name, sink: pipe.writable, saving, stop };
  }

  download.addEventListener("click", async () => {
    const items = [];
    for (const entry of entries) {
      const plan = planFor(entry);
      if (plan?.action === "convert") items.push({ id: entry.id, file: entry.file, path: entry.name, from: plan.from, rewrite: plan.rewrite });
      else if (plan?.action === "repair") items.push({ id: entry.id, file: entry.file, path: entry.name, from: null, repair: true });
      else if (plan?.action === "keep") items.push({ id: entry.id, file: entry.file, path: entry.name, from: null });
    }
    if (items.length === 0) {
      say(() => w().nothing);
      return;
    }
    if (converting) return;
    const name = items.length === 1 ? items[0].path.split("/").pop() : archiveName();
    converting = true;
    download.disabled = true;
    let chosen;
    try {
      chosen = await chosenFile(name);
    } catch (error) {
      converting = false;
      download.disabled = false;
      status.title = String(error?.message ?? error);
      say(() => w().unsaved(w().unsavedReasons[unsavedReason(error)], name));
      return;
    }
    if (chosen === "cancelled") {
      converting = false;
      download.disabled = false;
      say(() => w().cancelled);
      return;
    }
    if (worker === null) {
      // The worker failed while the dialog was open: it is said already, and starting again.
      chosen?.stop.abort();
      converting = false;
      download.disabled = cannot !== null;
      return;
    }
    job = { name: chosen?.name ?? name, saving: chosen?.saving ?? null, stop: chosen?.stop ?? null };
    status.title = "";
    progress.value = 0;
    say(() => w().converting);
    const sink = chosen?.sink ?? null;
    worker.postMessage({ type: "convert", items, sink }, sink === null ? [] : [sink]);
  });

  more.addEventListener("click", () => showRows(ROWS_AT_ONCE));
  $("#clear").addEventListener("click", () => {
    // The worker still at work on the old list is started afresh: its queue goes with it.
    if ((detecting > 0 || converting) && worker !== null) {
      worker.terminate();
      startWorker();
    }
    detecting = 0;
    converting = false;
    job?.stop?.abort();
    job = null;
    entries = [];
    byId = new Map();
    names = new Set();
    rowsShown = 0;
    readAtClear = bytesRead;
    queuedAtClear = bytesQueued;
    more.classList.add("hidden");
    body.replaceChildren();
    table.classList.add("hidden");
    $("#actions").classList.add("hidden");
    progress.value = 0;
    say(() => "");
  });

  $("#pick-files").addEventListener("change", (event) => fromInput(event.target));
  $("#pick-folder").addEventListener("change", (event) => fromInput(event.target));
  const drop = $("#drop");
  drop.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", async (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    const found = [];
    const items = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
    if (items.length > 0) for (const item of items) await filesOfEntry(item, found);
    else for (const file of event.dataTransfer.files) found.push({ file, path: file.name });
    addFiles(found);
  });
  languageChoice.addEventListener("change", () => setLanguage(languageChoice.value));

  setLanguage(language);
  startWorker();
})();
