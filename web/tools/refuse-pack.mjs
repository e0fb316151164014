// npm pack and npm publish in web/ would make a package of the sources, without the module: the
// package is the one the build assembles.
console.error(
  "korvane: this folder holds the package's sources, not the package. Build it with\n" +
    "  cmake --preset wasm && cmake --build --preset wasm\n" +
    "then pack or publish build/wasm/web/package (cd build/wasm/web/package && npm pack).",
);
process.exit(1);
