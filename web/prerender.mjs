// Writes the page with the program's questions and its first picture in
// it. The questions are the module's own table (moduleQuestions), so the
// page asks what the program asks, with its defaults; each goes where the
// page marks their place, with the hint of its key. The picture is the
// object of the default answers, drawn by the build from the module's own
// run, so that a first visit shows it as soon as the page itself, before
// any script has run or the module has loaded. An address with answers (or
// anything else) in its query clears it at once; the page then draws the
// object of its answers.
//
//   node web/prerender.mjs PAGE KORVELAN_WASM OUTPUT
import { readFileSync, writeFileSync } from 'node:fs';

import { answerLines, introducePage, moduleQuestions, runKorvelan } from './korvelan_module.mjs';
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
const questions = moduleQuestions(instance);
introducePage(instance, questions.map(({ key }) => key));
const run = runKorvelan(instance, answerLines(questions.map(() => '')));
if (!run.written) {
  throw new Error(`the default answers gave no file: ${run.failure}`);
}

// The picture's size in pixels on a 1280x800 screen; on another, the
// browser scales it to fit until the page draws it at its own size.
const { viewBox, content } = sketchMarkup(run.poses, run.scale, 812, 688);
const empty = '<svg id="sketch" aria-hidden="true"></svg>';
const source = readFileSync(pagePath, 'utf8');
if (!source.includes(empty)) {
  throw new Error(`${pagePath} has no empty ${empty}`);
}

const escaped = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

// The keyboard a phone shows for an answer, by its kind; none for a name.
const inputModes = { decimal: 'decimal', count: 'numeric' };

// One question's block: its label with the default in brackets, its field
// (the default as placeholder, the question, its key and kind), the place
// of its refusal and, for a number, of the line that says how it was read.
// The field is described by its refusal, that line and its hint (h<n>).
function questionBlock({ key, text, shownDefault, kind }, i) {
  const n = i + 1;
  const number = kind in inputModes;
  const inputMode = number ? ` inputmode="${inputModes[kind]}"` : '';
  const described = [`r${n}`, ...(number ? [`v${n}`] : []), `h${n}`].join(' ');
  return `    <div class="question">
      <label for="a${n}">${escaped(text)} <span class="default">[${escaped(shownDefault)}]</span></label>
      <input id="a${n}" name="a${n}" type="text"${inputMode} autocomplete="off" spellcheck="false"
             placeholder="${escaped(shownDefault)}" data-question="${escaped(text)}" data-key="${escaped(key)}"
             data-kind="${escaped(kind)}" aria-describedby="${described}">
      <p class="refusal" id="r${n}" role="alert" hidden></p>
${number ? `      <p class="read-as" id="v${n}"></p>\n` : ''}    </div>
`;
}

const place = /^ *<!-- the questions:.*-->\n/m;
if (!place.test(source)) {
  throw new Error(`${pagePath} marks no place for the questions`);
}
let page = source.replace(place, questions.map(questionBlock).join('\n'));

// Each question's hint, found by its key, takes the id its field names.
const keys = questions.map(({ key }) => key);
const hinted = [];
page = page.replace(/<p class="hint" data-key="([^"]*)">/g, (hint, key) => {
  hinted.push(key);
  return keys.includes(key) ? `<p class="hint" id="h${keys.indexOf(key) + 1}" data-key="${key}">` : hint;
});
if (hinted.join(' ') !== keys.join(' ')) {
  throw new Error(`${pagePath} has hints for ${hinted.join(', ')}; the questions are ${keys.join(', ')}`);
}

writeFileSync(outputPath, page.replace(empty,
  `<svg id="sketch" aria-hidden="true" viewBox="${viewBox}">${content}</svg>\n` +
  "    <script>if (location.search) document.getElementById('sketch').replaceChildren();</script>"));
