// The page: the six answers go to the program compiled to WebAssembly; its
// refusal is shown beside the answer that decides it, how it read each
// number under that number's field, its pieces in the picture. Saving runs
// the answers as they stand and saves that run's file, or nothing.
import {
  BuildMismatch, answerLines, introducePage, moduleQuestions, runKorvelan,
} from './korvelan_module.mjs';
import {
  addressWith, answersInAddress, enterMovesOn, findFields, pageRefusals, putAnswer, readAsText, valuesOf,
} from './answers.js';
import { makePreview } from './preview.js';
import { savedName } from './save_name.js';
import { drawSketch } from './sketch.js';
import { wasiImports } from './wasi_imports.js';

// What the checks read: when the first and the latest picture were drawn,
// how long the last run took (ms after the page's time origin).
const timings = (window.korvelanTimings = {
  scriptStart: performance.now(),
  previewMade: null,
  moduleReady: null,
  firstPicture: null,
  latestPicture: null,
  lastRun: null,
});

// Opened as a file, the page says why it cannot run (index.html does, before
// any module) and starts nothing.
const servedAsFile = location.protocol === 'file:';

// The module is fetched and compiled from the start, while the page sets up.
const compiled = servedAsFile ? null : compileModule();

const fields = findFields(document);
const form = document.getElementById('questions');
const button = document.getElementById('download');
const fileStatus = document.getElementById('file-status');
const canvas = document.getElementById('view');
const sketch = document.getElementById('sketch');
const viewKeys = document.getElementById('view-keys');
const pictureNote = document.getElementById('picture-note');

// The page's state, kept here alone.
const state = {
  instance: null,  // the module's instance; null until made, and while a new one is made
  making: null,  // the promise of the instance being made, or null
  last: null,  // { values, run } of the last run shown
  pictured: null,  // the last run whose object was drawn
  preview: null,  // the 3D view, once made
  pending: 0,  // the timer of the run after typing
};

async function compileModule() {
  const response = await fetch(new URL('korvelan.wasm', import.meta.url));
  if (!response.ok) {
    throw new Error(`korvelan.wasm: ${response.status} ${response.statusText}`);
  }
  // A server that does not know the type of .wasm files gets the slower way.
  return response.headers.get('Content-Type') === 'application/wasm'
    ? WebAssembly.compileStreaming(response)
    : WebAssembly.compile(await response.arrayBuffer());
}

// Makes the module's instance, once at a time: while one is being made,
// runs wait for it (runNow runs nothing without an instance).
function makeInstance() {
  state.making ??= (async () => {
    let memory = null;
    const made = await WebAssembly.instantiate(await compiled, wasiImports(() => memory));
    memory = made.exports.memory;
    made.exports._initialize();
    // A module of another build is refused here, with the reason; the
    // module is told the answers this page gives, and refuses a page of
    // another build at its first run.
    moduleQuestions(made);
    introducePage(made, fields.map(({ key }) => key));
    state.instance = made;
  })().finally(() => {
    state.making = null;
  });
  return state.making;
}

const pictureDrawn = () => {
  timings.latestPicture = performance.now();
  timings.firstPicture ??= timings.latestPicture;
};

// The 3D view, in place of the first picture's sketch.
function startPreview() {
  try {
    state.preview = makePreview(canvas, pictureDrawn);
  } catch (error) {
    sketch.setAttribute('hidden', '');
    canvas.hidden = true;
    canvas.removeAttribute('tabindex');
    viewKeys.hidden = true;
    showPictureNote(`No preview: ${error.message} The file is written all the same; ` +
                    'save it and render it with POV-Ray.');
  }
}

function showPictureNote(text) {
  pictureNote.hidden = !text;
  pictureNote.textContent = text;
}

// Runs the program on the answers now in the fields, unless the last run
// had these very answers; returns that run, or null when the page refuses
// an answer itself (nothing is run then).
function runNow() {
  clearTimeout(state.pending);
  form.removeAttribute('aria-busy');
  const values = valuesOf(fields);
  if (state.last && state.last.values.every((value, i) => value === values[i])) {
    return state.last.run;
  }
  history.replaceState(null, '', addressWith(location, fields, values));
  const refusals = pageRefusals(fields, values);
  if (refusals.some(Boolean)) {
    state.last = { values, run: null };
    showPageRefusals(refusals);
    return null;
  }
  if (!state.instance) {
    // The module is being made: its run of the answers as they stand then follows.
    return null;
  }
  const started = performance.now();
  let run;
  try {
    run = runKorvelan(state.instance, answerLines(values));
  } catch (error) {
    if (error instanceof BuildMismatch) {
      // The module refuses this page: nothing runs with it.
      state.instance = null;
      button.disabled = true;
      fileStatus.textContent = error.message;
      return null;
    }
    if (!(error instanceof WebAssembly.RuntimeError)) {
      fileStatus.textContent = `The page failed on these answers: ${error.message}`;
      throw error;
    }
    // A run that traps (out of memory) leaves this instance unusable.
    state.last = null;
    state.instance = null;
    button.disabled = true;
    fileStatus.textContent = 'The page ran out of memory for this file. Give fewer pieces or shorter names.';
    recover();
    return null;
  }
  timings.lastRun = performance.now() - started;
  state.last = { values, run };
  showRun(run);
  return run;
}

// A new instance of the module after a run that trapped, then the answers
// as they stand now.
async function recover() {
  try {
    await makeInstance();
  } catch (error) {
    fileStatus.textContent = `The program could not be loaded again: ${error.message}`;
    return;
  }
  button.disabled = false;
  runNow();
}

function showPageRefusals(refusals) {
  fields.forEach((field, i) => {
    field.refusal.hidden = !refusals[i];
    field.refusal.textContent = refusals[i]?.field ?? '';
    field.input.setAttribute('aria-invalid', refusals[i] ? 'true' : 'false');
    if (field.readAs) {
      field.readAs.textContent = '';
    }
  });
  const first = refusals.findIndex(Boolean);
  button.setAttribute('aria-disabled', 'true');
  fileStatus.textContent =
    `No file: the answer to '${fields[first].question}' ${refusals[first].status}; mend it to save.`;
  markStale(true);
}

function showRun(run) {
  fields.forEach((field) => {
    const refused = field.key === run.decidingKey;
    field.refusal.hidden = !refused;
    field.refusal.textContent = refused ? run.failure : '';
    field.input.setAttribute('aria-invalid', refused ? 'true' : 'false');
    if (field.readAs) {
      field.readAs.textContent = readAsText(run.readAs[field.key], field.fallback, field.kind === 'count');
    }
  });
  if (run.written) {
    const count = run.pieceCount;
    button.removeAttribute('aria-disabled');
    const saved = savedName(run.name);
    fileStatus.textContent =
      `${saved}: ${run.file.length.toLocaleString('en')} bytes, ${count} piece${count === 1 ? '' : 's'}.` +
      (saved === run.name ? '' : ` Saved under this name: a browser cannot save a file named \u201c${run.name}\u201d.`);
  } else {
    button.setAttribute('aria-disabled', 'true');
    fileStatus.textContent =
      `No file: the answer to '${fields.find(({ key }) => key === run.decidingKey).question}' is refused; mend it to save.`;
  }
  showObject(run);
}

function markStale(stale) {
  canvas.classList.toggle('stale', stale);
  sketch.classList.toggle('stale', stale);
  if (stale && state.preview) {
    canvas.setAttribute('aria-label',
      'No preview of refused answers: the picture shows the last answers that gave a file.');
  }
}

function showObject(run) {
  markStale(!run.written);
  if (!run.written) {
    return;
  }
  state.pictured = run;
  const count = run.pieceCount;
  if (state.preview) {
    state.preview.show(run.poses, run.scale);
  } else if (!sketch.hasAttribute('hidden')) {
    drawSketch(sketch, run.poses, run.scale);
    // Drawn in the frame that begins next.
    requestAnimationFrame(pictureDrawn);
  }
  if (count === 0) {
    const negative = run.readAs.length && run.readAs.length.value < 0;
    showPictureNote(`The file's union holds no piece, so there is nothing to show${
      negative ? ': a negative length gives no pieces' : ''}.`);
    canvas.setAttribute('aria-label', 'The file declares no piece: the union is empty.');
  } else {
    showPictureNote('');
    canvas.setAttribute('aria-label',
      `3D preview of the object: ${count} red pieces stacked along Y, each turned a little further.`);
  }
}

// Runs once the typing pauses, so that the largest files do not slow it down.
function runSoon() {
  clearTimeout(state.pending);
  form.setAttribute('aria-busy', 'true');
  state.pending = setTimeout(runNow, 80);
}

// Saves the file of the answers as they stand, or nothing while one is refused.
function save(event) {
  event.preventDefault();
  if (!state.instance) {
    return;
  }
  const run = runNow();
  if (!run || !run.written) {
    return;
  }
  const url = URL.createObjectURL(new Blob([run.file], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = savedName(run.name);
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Resolves once what is drawn now is on the screen.
const shown = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

async function start() {
  // The page may hold its first picture already (the default answers'
  // object, drawn by the build): then it is on the screen from the first frame.
  if (sketch.querySelector('circle')) {
    requestAnimationFrame(pictureDrawn);
  }
  answersInAddress(location, fields).forEach((value, i) => {
    if (value !== null) {
      putAnswer(fields[i], value);
    }
  });
  try {
    await makeInstance();
  } catch (error) {
    fileStatus.textContent = `The program could not be loaded: ${error.message}`;
    return;
  }
  timings.moduleReady = performance.now();
  button.disabled = false;
  runNow();
  fields.forEach((field) => field.input.addEventListener('input', runSoon));
  // No run moves the button between the press and the release of a click:
  // the click's save runs the answers itself.
  button.addEventListener('pointerdown', () => {
    if (form.hasAttribute('aria-busy')) {
      clearTimeout(state.pending);
      addEventListener('pointerup', runSoon, { once: true });
    }
  });
  enterMovesOn(fields, button);
  form.addEventListener('submit', save);
  // The first picture is the sketch; the 3D view starts once it is shown.
  await shown();
  startPreview();
  timings.previewMade = performance.now();
  if (state.preview) {
    if (state.pictured) {
      state.preview.show(state.pictured.poses, state.pictured.scale);
      state.preview.drawNow();
    }
    sketch.setAttribute('hidden', '');
  }
  document.body.dataset.ready = 'true';
}

if (!servedAsFile) {
  start();
}

if ('serviceWorker' in navigator && !servedAsFile) {
  addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  });
}
