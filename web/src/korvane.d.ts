// korvane: Lithuanian text in the old 8-bit charsets, in WebAssembly.

/** The charset verdict on some bytes, as `korvane detect --json` gives it. */
export interface Verdict {
  /** The code page's name ("cp775") for a code page verdict, else the kind. */
  verdict: string;
  /** The kind, by the library's own name: "ascii", "utf-8", "codepage", "unclear", "binary", ... */
  kind: string;
  /** "utf-8", or the code page's name; null where the verdict names no charset. */
  charset: string | null;
  /** 0 to 100. */
  confidence: number;
  /** The next page that reads the bytes differently; for an unclear verdict the most likely. */
  runnerUp: string | null;
  runnerUpConfidence: number | null;
  /** For an unclear or too-short verdict, a page that reads the bytes otherwise than runnerUp. */
  rival: string | null;
  /** Bytes looked at. */
  size: number;
  /** The language the text reads as, a BCP 47 tag ("lt"); null when the library does not tell. */
  language: string | null;
  /** For a text read wrongly before: the charsets it went through, the original first. */
  chain: string[];
  /** What a web page, XML document, CSS sheet or mail message declares of its charset (null
   * when nothing): the label as written (null for a byte order mark), the charset it means as a
   * browser or parser maps it ("iso-8859-1" in a page is "windows-1252"; null when unknown),
   * where ("mark", "meta", "http-equiv", "xml", "css", "mail"), whether the verdict followed it. */
  declared: { label: string | null; charset: string | null; source: string; followed: boolean } | null;
  /** The classic candidates: registry entries ("772/774/775") with their share of the letters. */
  candidates: { charset: string; percent: number }[];
}

export interface Charset {
  /** The name korvane prints ("cp775", "utf-8"). */
  name: string;
  /** The name iconv knows ("CP775"). */
  iconvName: string;
  /** The registry entry whose letter codes the page shares ("772/774/775"); null for UTF-8 and
   * the pages outside the registry (cp437, koi8-r...). */
  entry: string | null;
}

export interface ConvertOptions {
  /** The source charset; "auto" or left out: the verdict's. Any spelling korvane takes. */
  from?: string;
  /** The target charset; UTF-8 when left out. */
  to?: string;
  /** U+FFFD for an undefined byte and '?' for a character the target lacks, instead of a stop. */
  substitute?: boolean;
  /** For a mojibake verdict (UTF-8 that is a wrong reading of other bytes), undo its chain of
   * readings first, each exactly: a character a reading's page lacks is a stop. Other verdicts
   * convert as without it. */
  repair?: boolean;
}

/** What korvane convert does with an input of a verdict: the library's plan. */
export interface Plan {
  /** "convert" (from to to), "repair" (the verdict's chain, then to to), "nothing" (already in
   * the target) or "refuse"; more may come. */
  action: string;
  /** Why: "none"; for "nothing" "ascii" or "same"; for "refuse" "binary", "undecided" (the
   * verdict names no charset: name one) or "utf-8" (UTF-8 that the page named would encode
   * twice). */
  reason: string;
  /** The charset to read the input as; null for a refusal. */
  from: string | null;
  /** The charset written. */
  to: string;
  /** The output's declaration is to name UTF-8 (convert() does it). A refusal for "declaration":
   * the input declares its charset where it cannot be rewritten safely. */
  rewriteDeclaration: boolean;
}

export interface PlanOptions {
  /** The source charset; "auto" or left out: the verdict's. */
  from?: string;
  /** The target charset; UTF-8 when left out. */
  to?: string;
  /** A mojibake verdict is planned as a repair. */
  repair?: boolean;
}

/** A stop: an undefined byte, a character the target lacks, bad or cut UTF-8. */
export class KorvaneError extends Error {
  /** The library's words for it ("no mapping", "invalid UTF-8"). */
  status: string;
  /** The input offset of the offending byte or character. */
  offset?: number;
  /** The byte, or the character. */
  value?: number;
}

/** The verdict on a stream fed in pieces: the same as detect() on the whole. */
export class Detector {
  constructor();
  push(bytes: Bytes): void;
  /** The verdict; frees the detector. */
  finish(): Verdict;
  /** Frees the detector without a verdict. */
  free(): void;
}

/** A conversion fed in pieces; `from` must be named. */
export class Converter {
  constructor(options: ConvertOptions & { from: string });
  /** The converted bytes of the piece (its own copy; for UTF-8 to UTF-8 the piece itself, once
   * checked). Throws a KorvaneError at a stop. */
  push(bytes: Bytes): Uint8Array;
  /** Hands each piece of output to the sink as a view into the module's memory, valid only until
   * the sink returns: nothing is copied that the sink does not copy. */
  push(bytes: Bytes, sink: (piece: Uint8Array) => void): void;
  /** What is left at the end of the input; frees the converter. */
  finish(): Uint8Array;
  free(): void;
}

export const version: string;
/** The verdict kinds the library knows, by name. */
export const verdictKinds: readonly string[];
/** What the API takes as bytes: a Uint8Array (a Node Buffer), any other typed array or a DataView
 * (the bytes it views), or an ArrayBuffer; anything else throws a TypeError. */
export type Bytes = ArrayBufferView | ArrayBuffer | SharedArrayBuffer;

export function detect(bytes: Bytes): Verdict;
/** The whole input converted; throws a RangeError when `from` is left to an unclear verdict. */
/** The library's plan for a verdict of detect(), the policy korvane convert follows; a
 * RangeError for a name that denotes no charset. */
export function plan(verdict: Verdict, options?: PlanOptions): Plan;
export function convert(bytes: Bytes, options?: ConvertOptions): Uint8Array;
/** UTF-8 and the code pages, in the library's order. */
export function charsets(): Charset[];
export function detectStream(source: AsyncIterable<Bytes> | Iterable<Bytes>): Promise<Verdict>;
export function convertStream(
  source: AsyncIterable<Bytes> | Iterable<Bytes>,
  options: ConvertOptions & { from: string },
): AsyncGenerator<Uint8Array>;
/** The CRC-32 of the bytes following those whose CRC-32 is `crc` (0, the default, to start): a zip
 * entry's, the same as zlib's. */
export function crc32(bytes: Bytes, crc?: number): number;

declare const korvane: {
  version: typeof version;
  verdictKinds: typeof verdictKinds;
  detect: typeof detect;
  plan: typeof plan;
  convert: typeof convert;
  charsets: typeof charsets;
  detectStream: typeof detectStream;
  convertStream: typeof convertStream;
  crc32: typeof crc32;
  Detector: typeof Detector;
  Converter: typeof Converter;
  KorvaneError: typeof KorvaneError;
};
export default korvane;
