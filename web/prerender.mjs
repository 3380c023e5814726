// Writes the page with its first picture in it: the object of the default
// answers, drawn by the build from the module's own run, so that a first
// visit shows it as soon as the page itself, before any script has run or
// the module has loaded. An address with answers (or anything else) in its
// query clears it at once; the page then draws the object of its answers.
//
//   node web/prerender.mjs PAGE KORVELAN_WASM OUTPUT
import { readFileSync, writeFileSync } from 'node:fs';

import { answerLines, runKorvelan } from './korvelan_module.mjs';
import { sketchMarkup } from './sketch.js';
import { wasiImports } from './wasi_imports.js';

const [pagePath, wasmPath, outputPath] = process.argv.slice(2);
if (!outputPath) {
  console.error('usage: prerender.mjs PAGE KORVELAN_WASM OUTPUT');
  process.exit(2);
}

let memory = null;
const { instance } = await WebAssembly.instantiate(readFileSync(wasmPath), wasiImports(() => memory));
memory = instance.exports.memory;
instance.exports._initialize();
const run = runKorvelan(instance, answerLines(['', '', '', '', '', '']));
if (!run.written) {
  throw new Error(`the default answers gave no file: ${run.failure}`);
}

// The picture's size in pixels on a 1280x800 screen; on another, the
// browser scales it to fit until the page draws it at its own size.
const { viewBox, content } = sketchMarkup(run.poses, run.scale, 812, 688);
const empty = '<svg id="sketch" aria-hidden="true"></svg>';
const page = readFileSync(pagePath, 'utf8');
if (!page.includes(empty)) {
  throw new Error(`${pagePath} has no empty ${empty}`);
}
writeFileSync(outputPath, page.replace(empty,
  `<svg id="sketch" aria-hidden="true" viewBox="${viewBox}">${content}</svg>\n` +
  "    <script>if (location.search) document.getElementById('sketch').replaceChildren();</script>"));
