// The page: the six answers go to the program compiled to WebAssembly on
// every change; its refusal is shown beside the answer that decides it, its
// file is offered for download, and its pieces are drawn.
import { answerLines, runKorvelan } from './korvelan_module.mjs';
import { make_preview } from './preview.js';
import { wasi_imports } from './wasi_imports.js';

const answers = [1, 2, 3, 4, 5, 6].map((n) => document.getElementById(`a${n}`));
const refusals = [1, 2, 3, 4, 5, 6].map((n) => document.getElementById(`r${n}`));
const form = document.getElementById('questions');
const download = document.getElementById('download');
const file_status = document.getElementById('file-status');
const canvas = document.getElementById('view');
const no_preview = document.getElementById('no-preview');

// What the tests and the closing note read: when the first preview was
// drawn, how long the last run took, how many runs were shown.
const timings = (window.korvelan_timings = {
  script_start_ms: performance.now(),
  module_ready_ms: null,
  first_preview_ms: null,
  last_run_ms: null,
  runs: 0,
});

let instance = null;
let last = null;  // the results of the last run
let preview = null;

async function load_module() {
  const imports = wasi_imports(() => instance.exports.memory);
  const response = await fetch(new URL('korvelan.wasm', import.meta.url));
  if (!response.ok) {
    throw new Error(`korvelan.wasm: ${response.status} ${response.statusText}`);
  }
  // A server that does not know the type of .wasm files gets the slower way.
  const result = response.headers.get('Content-Type') === 'application/wasm'
    ? await WebAssembly.instantiateStreaming(response, imports)
    : await WebAssembly.instantiate(await response.arrayBuffer(), imports);
  instance = result.instance;
  instance.exports._initialize();
  timings.module_ready_ms ??= performance.now();
}

function start_preview() {
  try {
    preview = make_preview(canvas);
  } catch (error) {
    canvas.hidden = true;
    document.getElementById('view-keys').hidden = true;
    no_preview.hidden = false;
    no_preview.textContent =
      `No preview: ${error.message} The file is written all the same; ` +
      'download it and render it with POV-Ray.';
  }
}

function show_refusal(run) {
  refusals.forEach((element, i) => {
    const refused = run.decides === i + 1;
    element.hidden = !refused;
    element.textContent = refused ? run.failure : '';
    answers[i].setAttribute('aria-invalid', refused ? 'true' : 'false');
  });
}

function show_file(run) {
  download.disabled = !run.written;
  if (run.written) {
    const pieces = run.poses.length / 6;
    file_status.textContent =
      `${run.name}: ${run.file.length.toLocaleString('en')} bytes, ` +
      `${pieces} piece${pieces === 1 ? '' : 's'}.`;
  } else {
    const question = answers[run.decides - 1].labels[0].firstChild.textContent.trim();
    file_status.textContent = `No file: the answer to '${question}' is refused; mend it to download.`;
  }
}

function show_object(run) {
  if (!preview) {
    return;
  }
  // After a refusal the view keeps the last object that had a file, dimmed.
  canvas.classList.toggle('stale', !run.written);
  if (!run.written) {
    canvas.setAttribute(
      'aria-label', 'No preview of refused answers: the picture shows the last answers that gave a file.');
    return;
  }
  const pieces = preview.show(run.poses, run.scale);
  canvas.setAttribute(
    'aria-label',
    pieces === 0
      ? 'The file declares no piece: the union is empty.'
      : `3D preview of the object: ${pieces} red pieces stacked along Y, each turned a little further.`);
  if (timings.first_preview_ms === null) {
    timings.first_preview_ms = performance.now();
  }
}

function update() {
  form.removeAttribute('aria-busy');
  const started = performance.now();
  try {
    last = runKorvelan(instance, answerLines(answers.map((input) => input.value)));
  } catch (error) {
    // A run that traps (out of memory) leaves the module unusable: start anew.
    last = null;
    download.disabled = true;
    file_status.textContent =
      'The page ran out of memory for this file. Give fewer pieces or shorter names.';
    load_module();
    return;
  }
  timings.last_run_ms = performance.now() - started;
  show_refusal(last);
  show_file(last);
  show_object(last);
  timings.runs += 1;
  document.body.dataset.runs = String(timings.runs);
}

// Runs once the typing pauses, so the largest files do not slow it down.
let pending = 0;
function schedule_update() {
  clearTimeout(pending);
  form.setAttribute('aria-busy', 'true');
  pending = setTimeout(update, 120);
}

function save_file(event) {
  event.preventDefault();
  if (!last || !last.written) {
    return;
  }
  const url = URL.createObjectURL(new Blob([last.file], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = last.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

async function start() {
  // The module compiles while the preview is being set up.
  const loaded = load_module();
  start_preview();
  try {
    await loaded;
  } catch (error) {
    file_status.textContent = `The program could not be loaded: ${error.message}`;
    return;
  }
  answers.forEach((input) => input.addEventListener('input', schedule_update));
  form.addEventListener('submit', save_file);
  update();
}

start();
