// A zip writer of stored entries (no compression: the files are text the user wants back as
// they are, and the archive is only a way to download a folder), names in UTF-8, CRC-32 of each.
// Entries are added as lists of Blob parts, so no file is joined in memory; the result is a
// list of parts for a Blob. Sizes stay under 4 GiB (no zip64).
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

  class Writer {
    constructor() {
      this.parts = [];
      this.directory = [];
      this.offset = 0;
      this.count = 0;
    }

    // name: the path inside the archive, '/' between folders; parts: what a Blob takes (the
    // bytes themselves), of size bytes with that CRC-32 (see crc32).
    add(name, parts, size, crc, modified = new Date()) {
      const nameBytes = new TextEncoder().encode(name);
      if (size >= 0xffffffff || this.offset + size >= 0xffffffff) throw new RangeError("the archive would pass 4 GiB");
      const { time, date } = dosTime(modified);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 20, true); // version needed: 2.0
      local.setUint16(6, 0x0800, true); // names in UTF-8
      local.setUint16(8, 0, true); // stored
      local.setUint16(10, time, true);
      local.setUint16(12, date, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, size, true);
      local.setUint32(22, size, true);
      local.setUint16(26, nameBytes.length, true);
      local.setUint16(28, 0, true);
      const central = new DataView(new ArrayBuffer(46));
      central.setUint32(0, 0x02014b50, true);
      central.setUint16(4, 0x0314, true); // made by: Unix, 2.0
      central.setUint16(6, 20, true);
      central.setUint16(8, 0x0800, true);
      central.setUint16(10, 0, true);
      central.setUint16(12, time, true);
      central.setUint16(14, date, true);
      central.setUint32(16, crc, true);
      central.setUint32(20, size, true);
      central.setUint32(24, size, true);
      central.setUint16(28, nameBytes.length, true);
      central.setUint32(38, (0o100644 << 16) >>> 0, true); // a regular file, rw-r--r--
      central.setUint32(42, this.offset, true);
      this.parts.push(new Uint8Array(local.buffer), nameBytes, ...parts);
      this.directory.push(new Uint8Array(central.buffer), nameBytes);
      this.offset += 30 + nameBytes.length + size;
      this.count += 1;
    }

    // The pieces of the whole archive.
    finish() {
      let size = 0;
      for (const part of this.directory) size += part.length;
      if (this.count > 0xffff) throw new RangeError("more than 65535 files in one archive");
      const end = new DataView(new ArrayBuffer(22));
      end.setUint32(0, 0x06054b50, true);
      end.setUint16(8, this.count, true);
      end.setUint16(10, this.count, true);
      end.setUint32(12, size, true);
      end.setUint32(16, this.offset, true);
      return [...this.parts, ...this.directory, new Uint8Array(end.buffer)];
    }
  }

  return { Writer, crc32 };
})();
