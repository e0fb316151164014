// The page's zip writer on its own, in Node: the names it refuses and makes safe, and archives
// past the classic limits (65,535 entries, 4 GiB) as Python's zipfile and unzip read them.
import { execFileSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../src/zip.js"), "utf8");
export const KorvaneZip = new Function(`${source}\nreturn KorvaneZip;`)();
const scratch = mkdtempSync(join(tmpdir(), "korvane-zip-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Writes the archive's parts to a file; a part { zeros: n } is n zero bytes, left as a hole.
function writeArchive(parts, name) {
  const path = join(scratch, name);
  const fd = openSync(path, "w");
  let at = 0;
  for (const part of parts) {
    if (part.zeros !== undefined) {
      at += part.zeros;
      continue;
    }
    writeSync(fd, part, 0, part.length, at);
    at += part.length;
  }
  // A hole at the end still counts for the size.
  writeSync(fd, new Uint8Array(0), 0, 0, at);
  closeSync(fd);
  return path;
}

function python(script, ...args) {
  return JSON.parse(execFileSync("python3", ["-c", script, ...args], { maxBuffer: 1 << 28 }).toString());
}

// zlib's CRC-32 (the writer's own is checked against it on the small entries by unzip).
const zeroCrc = (size) => {
  let crc = 0;
  const piece = new Uint8Array(1 << 24);
  for (let left = size; left > 0; left -= piece.length) crc = zlib.crc32(left >= piece.length ? piece : piece.subarray(0, left), crc);
  return crc;
};

describe("entry names", () => {
  test("an unsafe name is refused by the writer itself", () => {
    for (const name of ["", "/etc/passwd", "../x", "a/../b", "a/./b", "a//b", "a/", "C:\\x.txt", "C:x", "a\\b",
      "tab\there", "nul\u0000", "del\u007f", "c1\u0085", "Zu\u0308rich.txt"]) {
      const zip = new KorvaneZip.Writer();
      assert.throws(() => zip.add(name, [], 0, 0), RangeError, JSON.stringify(name));
      assert.equal(zip.count, 0);
    }
    const zip = new KorvaneZip.Writer();
    zip.add("a/b.txt", [], 0, 0);
    assert.throws(() => zip.add("a/b.txt", [], 0, 0), /two entries named/);
  });

  test("a path's components made safe, visibly", () => {
    const cases = [
      ["blogas/../../evil-backslash.txt", "blogas/%2E%2E/%2E%2E/evil-backslash.txt"],
      ["/root.txt", "root.txt"],
      ["a//./b", "a/%2E/b"],
      ["C:\\Windows\\x.txt", "C%3A%5CWindows%5Cx.txt"],
      ["eilutė\nnauja\u0000.txt", "eilutė%0Anauja%00.txt"],
      ["c1\u0085.txt", "c1%C2%85.txt"],
      ["Zu\u0308rich/Šiauliai.txt".normalize("NFD"), "Zürich/Šiauliai.txt".normalize("NFC")],
      ["100%.txt", "100%.txt"],
      ["\u202etxt.exe", "\u202etxt.exe"],
    ];
    for (const [path, expected] of cases) {
      const name = KorvaneZip.entryName(path);
      assert.equal(name, expected, JSON.stringify(path));
      assert.equal(KorvaneZip.unsafeName(name), null, name);
    }
  });
});

describe("streaming", () => {
  test("data descriptors after each entry's data, 8-byte sizes where the entry began as large", () => {
    const parts = [];
    const zip = new KorvaneZip.Writer((part) => parts.push(part));
    const texts = ["pirmas failas\n", "", "trečias, ".repeat(1000), "ketvirtas\n"];
    texts.forEach((text, i) => {
      const bytes = new TextEncoder().encode(text);
      zip.begin(`aplankas/${i}.txt`, new Date(2021, 5, 6), i % 2 === 1);
      let crc = 0;
      for (let at = 0; at < bytes.length; at += 777) {
        const piece = bytes.subarray(at, at + 777);
        crc = KorvaneZip.crc32(crc, piece);
        zip.data(piece);
      }
      zip.end(crc);
    });
    assert.equal(zip.finish(), null);
    const path = writeArchive(parts, "streamed.zip");
    const bytes = readFileSync(path);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const script = `import sys, json, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({"bad": z.testzip(), "entries": [[i.filename, i.header_offset, i.file_size, i.CRC, i.flag_bits, z.read(i).decode()] for i in z.infolist()]}))`;
    const { bad, entries } = python(script, path);
    assert.equal(bad, null);
    assert.deepEqual(entries.map((entry) => entry.at(-1)), texts);
    assert.match(execFileSync("unzip", ["-t", path]).toString(), /No errors detected/);
    // Front to back: header, name, extra, data, descriptor, and the next entry right after.
    let at = 0;
    entries.forEach(([name, offset, size, crc, flags], i) => {
      assert.equal(offset, at, name);
      assert.equal(flags & 0x0808, 0x0808, name);
      assert.equal(view.getUint32(at + 14, true), 0, `${name}: no CRC-32 before the data`);
      const nameLength = view.getUint16(at + 26, true);
      const extraLength = view.getUint16(at + 28, true);
      const large = i % 2 === 1;
      assert.equal(extraLength, large ? 20 : 0, name);
      const descriptor = at + 30 + nameLength + extraLength + size;
      assert.equal(view.getUint32(descriptor, true), 0x08074b50, name);
      assert.equal(view.getUint32(descriptor + 4, true), crc, name);
      if (large) {
        assert.deepEqual([view.getBigUint64(descriptor + 8, true), view.getBigUint64(descriptor + 16, true)], [BigInt(size), BigInt(size)], name);
        at = descriptor + 24;
      } else {
        assert.deepEqual([view.getUint32(descriptor + 8, true), view.getUint32(descriptor + 12, true)], [size, size], name);
        at = descriptor + 16;
      }
    });
    assert.equal(view.getUint32(at, true), 0x02014b50, "the central directory follows the last entry");
  });

  test("an entry begun as small refuses to pass 4 GiB; an entry still open cannot be finished", () => {
    const zip = new KorvaneZip.Writer(() => {});
    zip.begin("a.txt");
    zip.data({ zeros: 2 ** 31 }, 2 ** 31);
    assert.throws(() => zip.data({ zeros: 2 ** 31 }, 2 ** 31), /passed 4 GiB/);
    assert.throws(() => zip.finish(), /still open/);
    assert.throws(() => zip.begin("b.txt"), /still open/);
  });
});

describe("zip64", () => {
  test("70,000 entries: every one listed and its bytes checked by zipfile and unzip -t", () => {
    const zip = new KorvaneZip.Writer();
    const count = 70000;
    for (let i = 0; i < count; ++i) {
      const bytes = new TextEncoder().encode(`failas ${i}\n`);
      zip.add(`aplankas/${i % 100}/f${i}.txt`, [bytes], bytes.length, KorvaneZip.crc32(0, bytes), new Date(2020, 0, 2));
    }
    const path = writeArchive(zip.finish(), "many.zip");
    const script = `import sys, json, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
print(json.dumps({"count": len(names), "bad": z.testzip(), "last": z.read(names[-1]).decode(), "first": names[0]}))`;
    assert.deepEqual(python(script, path), { count, bad: null, last: `failas ${count - 1}\n`, first: "aplankas/0/f0.txt" });
    const listing = execFileSync("unzip", ["-t", path], { maxBuffer: 1 << 28 }).toString();
    assert.match(listing, /No errors detected in compressed data/);
  });

  test("an entry over 4 GiB and an entry past 4 GiB", () => {
    const big = 2 ** 32 + 5;
    const crc = zeroCrc(big);
    const zip = new KorvaneZip.Writer();
    const small = new TextEncoder().encode("mažas\n");
    zip.add("pirmas.txt", [small], small.length, KorvaneZip.crc32(0, small));
    zip.add("didelis.bin", [{ zeros: big }], big, crc);
    zip.add("po.txt", [small], small.length, KorvaneZip.crc32(0, small));
    const path = writeArchive(zip.finish(), "large.zip");
    const script = `import sys, json, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({"entries": [[i.filename, i.file_size, i.header_offset, i.CRC] for i in z.infolist()], "tail": z.read("po.txt").decode()}))`;
    const got = python(script, path);
    assert.deepEqual(got.tail, "mažas\n");
    assert.deepEqual(got.entries.map(([name, size]) => [name, size]), [["pirmas.txt", small.length], ["didelis.bin", big], ["po.txt", small.length]]);
    assert.equal(got.entries[1][3], crc);
    assert.ok(got.entries[2][2] > 2 ** 32);
    // The big entry's data is read by its local header's zip64 sizes.
    const head = `import sys, json, zipfile
z = zipfile.ZipFile(sys.argv[1])
with z.open("didelis.bin") as f: print(json.dumps(len(f.read(1 << 20))))`;
    assert.equal(python(head, path), 1 << 20);
  });
});
