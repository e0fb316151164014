// A zip writer of stored entries (no compression: the files are text the user wants back as
// they are, and the archive is only a way to download a folder), names in UTF-8, CRC-32 of each.
// It writes front to back and never goes back: each entry's CRC-32 and sizes follow its data in
// a data descriptor (general-purpose bit 3), so an entry streams as it is converted, and the
// archive goes to a download as it is made. Entries past 4 GiB, offsets past 4 GiB and more than
// 65,535 entries take the zip64 records; the central directory (a few dozen bytes an entry) is
// all the writer keeps.
// eslint-disable-next-line no-unused-vars
const KorvaneZip = (() => {
  "use strict";
  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }

  // The CRC-32 of bytes following those whose CRC-32 is crc (0 to start).
  function crc32(crc, bytes) {
    let c = ~crc;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  // The MS-DOS date and time of a moment (local time, two-second steps, 1980 at the earliest).
  function dosTime(date) {
    const year = Math.max(1980, date.getFullYear());
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // Characters a component of an entry's name may not hold as they are: "\" and ":" (a folder
  // or a drive to some unzip tools), "/" and the controls (C0, DEL, C1).
  const UNSAFE = /[\\/:\u0000-\u001f\u007f-\u009f]/u;
  const UNSAFE_ALL = new RegExp(UNSAFE.source, "gu");
  const percent = (character) =>
    [...new TextEncoder().encode(character)].map((byte) => `%${byte.toString(16).toUpperCase().padStart(2, "0")}`).join("");

  // A component of a path as an entry may hold it: in NFC, "." and ".." and each unsafe
  // character written as the %XX of its UTF-8 bytes (visible, and nothing an unzip tool obeys).
  function safeComponent(component) {
    const nfc = component.normalize("NFC");
    if (nfc === "." || nfc === "..") return nfc.replaceAll(".", "%2E");
    return nfc.replace(UNSAFE_ALL, percent);
  }

  // The entry name of a path ("/" between folders) with every component made safe; empty
  // components (a leading or doubled "/") are dropped.
  function entryName(path) {
    const components = path.split("/").filter((component) => component !== "");
    return components.length === 0 ? "%00" : components.map(safeComponent).join("/");
  }

  // Why a name cannot be an entry's, or null when it can.
  function unsafeName(name) {
    if (typeof name !== "string" || name === "") return "an empty name";
    if (name.startsWith("/")) return "a name from the root";
    if (name !== name.normalize("NFC")) return "a name not in NFC";
    for (const component of name.split("/")) {
      if (component === "") return "an empty component";
      if (component === "." || component === "..") return `a '${component}' component`;
      if (UNSAFE.test(component)) return "a backslash, colon or control character";
    }
    return null;
  }

  const MAX32 = 0xffffffff;
  // UTF-8 names (bit 11); CRC-32 and sizes in a data descriptor after the data (bit 3).
  const FLAGS = 0x0808;

  // A little-endian record of the given field sizes (2, 4 or 8 bytes) and values.
  function record(fields) {
    const view = new DataView(new ArrayBuffer(fields.reduce((sum, [size]) => sum + size, 0)));
    let at = 0;
    for (const [size, value] of fields) {
      if (size === 2) view.setUint16(at, value, true);
      else if (size === 4) view.setUint32(at, value, true);
      else view.setBigUint64(at, BigInt(value), true);
      at += size;
    }
    return new Uint8Array(view.buffer);
  }

  // The size of a part of an entry's data: bytes, a Blob, or { zeros: n } (a placeholder some
  // callers write as a hole).
  const partSize = (part) => part.zeros ?? part.size ?? part.length;

  class Writer {
    // emit(part) takes each part of the archive in order: the writer's records and the entries'
    // data as given. Without it the parts are kept, and finish() returns them all.
    constructor(emit = null) {
      this.kept = emit === null ? [] : null;
      this.emit = emit ?? ((part) => this.kept.push(part));
      this.directory = [];
      this.directorySize = 0;
      this.offset = 0;
      this.count = 0;
      this.names = new Set();
      this.entry = null;
    }

    // Starts an entry. name: the path inside the archive, '/' between folders (see entryName; an
    // unsafe or repeated name is refused); large: its data may reach 4 GiB (its descriptor then
    // has 8-byte sizes, as its local header's zip64 field says).
    begin(name, modified = new Date(), large = false) {
      if (this.entry !== null) throw new Error("an entry is still open");
      const why = unsafeName(name);
      if (why !== null) throw new RangeError(`an entry cannot have ${why}: ${JSON.stringify(name)}`);
      if (this.names.has(name)) throw new RangeError(`two entries named ${JSON.stringify(name)}`);
      const nameBytes = new TextEncoder().encode(name);
      if (nameBytes.length > 0xffff) throw new RangeError("an entry's name is longer than 65,535 bytes");
      this.names.add(name);
      const { time, date } = dosTime(modified);
      const localExtra = large ? record([[2, 1], [2, 16], [8, 0], [8, 0]]) : new Uint8Array(0);
      const local = record([
        [4, 0x04034b50], [2, large ? 45 : 20], [2, FLAGS], [2, 0], [2, time], [2, date], [4, 0],
        [4, large ? MAX32 : 0], [4, large ? MAX32 : 0], [2, nameBytes.length], [2, localExtra.length],
      ]);
      this.entry = { nameBytes, time, date, large, at: this.offset, size: 0 };
      this.put(local);
      this.put(nameBytes);
      if (localExtra.length > 0) this.put(localExtra);
    }

    // The next part of the open entry's data (of size bytes, see partSize).
    data(part, size = partSize(part)) {
      if (this.entry === null) throw new Error("no entry is open");
      this.entry.size += size;
      if (!this.entry.large && this.entry.size >= MAX32) throw new RangeError("an entry begun as small passed 4 GiB");
      if (size > 0) this.put(part, size);
    }

    // Ends the open entry, whose data has that CRC-32 (see crc32).
    end(crc) {
      const { nameBytes, time, date, large, at, size } = this.entry;
      this.entry = null;
      this.put(
        record(
          large
            ? [[4, 0x08074b50], [4, crc], [8, size], [8, size]]
            : [[4, 0x08074b50], [4, crc], [4, size], [4, size]],
        ),
      );
      const big = size >= MAX32;
      const far = at >= MAX32;
      const version = big || far || large ? 45 : 20;
      const wide = [];
      if (big) wide.push([8, size], [8, size]);
      if (far) wide.push([8, at]);
      const centralExtra = wide.length > 0 ? record([[2, 1], [2, wide.length * 8], ...wide]) : new Uint8Array(0);
      const central = record([
        [4, 0x02014b50], [2, 0x0300 | version], [2, version], [2, FLAGS], [2, 0], [2, time], [2, date], [4, crc],
        [4, big ? MAX32 : size], [4, big ? MAX32 : size], [2, nameBytes.length], [2, centralExtra.length],
        [2, 0], [2, 0], [2, 0], [4, (0o100644 << 16) >>> 0], [4, far ? MAX32 : at],
      ]);
      this.directory.push(central, nameBytes, centralExtra);
      this.directorySize += central.length + nameBytes.length + centralExtra.length;
      this.count += 1;
    }

    // A whole entry at once: its data's parts, of size bytes in all with that CRC-32.
    add(name, parts, size, crc, modified = new Date()) {
      this.begin(name, modified, size >= MAX32);
      for (const part of parts) this.data(part);
      if (this.entry.size !== size) throw new RangeError(`the parts hold ${this.entry.size} bytes, not ${size}`);
      this.end(crc);
    }

    put(part, size = part.length) {
      this.emit(part);
      this.offset += size;
    }

    // Writes the central directory and the end records; without emit, returns every part.
    finish() {
      if (this.entry !== null) throw new Error("an entry is still open");
      const start = this.offset;
      for (const part of this.directory) if (part.length > 0) this.put(part);
      this.directory = [];
      const wide = this.count > 0xffff || start >= MAX32 || this.directorySize >= MAX32;
      if (wide) {
        const at = this.offset;
        this.put(
          record([
            [4, 0x06064b50], [8, 44], [2, 0x032d], [2, 45], [4, 0], [4, 0],
            [8, this.count], [8, this.count], [8, this.directorySize], [8, start],
          ]),
        );
        this.put(record([[4, 0x07064b50], [4, 0], [8, at], [4, 1]]));
      }
      const entries = Math.min(this.count, 0xffff);
      this.put(
        record([
          [4, 0x06054b50], [2, 0], [2, 0], [2, entries], [2, entries],
          [4, Math.min(this.directorySize, MAX32)], [4, Math.min(start, MAX32)], [2, 0],
        ]),
      );
      return this.kept;
    }
  }

  return { Writer, crc32, entryName, unsafeName };
})();
