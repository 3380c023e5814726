// The korvelan WebAssembly module as the page and its tests use it: answers
// in, one run of the program, its results out. The module does the whole
// run; this only moves bytes across its memory.

// Runs the program once on `input`, a Uint8Array of the bytes the console
// would read (each answer ended by a line feed; answerLines makes them from
// six answers), with the module's instance (after _initialize and
// introducePage), reading its results by the names its layout gives
// (moduleLayout). Throws BuildMismatch, with the module's reason, when the
// module refuses the page (introducePage). Returns what
// the run gave, as data the run itself reported (never read back from its
// console text or its file):
//   written   true when the file was written
//   file      Uint8Array, its bytes (a copy); empty unless written
//   name      the name to save it under (the answered name's last part)
//   console   the console text the program showed
//   failure   the refusal or error message; '' after a written file
//   decides   the question (1 to 6) beside which the refusal stands; 0 if none
//   decidingKey  that question's key ('pieces'), null if none
//   readAs    how each number answer was read, for the line under its field,
//             by the answer's key: { length, pieces, twists }, each null
//             when the run stopped before that question was answered,
//             otherwise { value, defaulted } for a decimal (length, twists),
//             and { value, defaulted, stoppedEarly, wrapped } for a count (pieces):
//               value     the number the run goes on with, after the default
//                         ("abc" as the length -> 20, "65538" pieces -> 2,
//                         "5.5" pieces -> 5, "12 units" -> 12)
//               defaulted the answer gave no number or 0, so the default is taken
//               stoppedEarly  text after the count's digits was not read
//               wrapped   the count typed lies outside -32768..32767
//   pieceCount  the pieces of the file
//   poses     Float64Array, rx ry rz tx ty tz of each piece in file order,
//             as the run's own piece sequence gave them; empty unless written
//   scale     the piece shape's scale along X (length / 4); 0 unless written
export function runKorvelan(instance, input) {
  const x = instance.exports;
  const at = moduleLayout(instance);
  const questions = moduleQuestions(instance);
  const answers = x.korvelan_answers(input.length);
  new Uint8Array(x.memory.buffer, answers, input.length).set(input);
  const results = x.korvelan_run();
  // Read the memory only now: the run may have grown it.
  const view = new DataView(x.memory.buffer, results, at.get('results_size'));
  const u32 = (name) => view.getUint32(at.get(name), true);
  const flag = (name) => view.getUint8(at.get(name)) !== 0;
  const bytes = (name) => new Uint8Array(x.memory.buffer, u32(name), u32(`${name}_size`)).slice();
  const text = (name) => new TextDecoder().decode(bytes(name));
  if (u32('page_refused') !== 0) {
    throw mismatch(text('failure'));
  }
  const number = (answer, isCount) => {
    if (!flag(`${answer}.read`)) {
      return null;
    }
    const read = { value: view.getFloat64(at.get(`${answer}.value`), true), defaulted: flag(`${answer}.defaulted`) };
    return isCount
      ? { ...read, stoppedEarly: flag(`${answer}.stopped_early`), wrapped: flag(`${answer}.wrapped`) }
      : read;
  };
  return {
    written: u32('written') === 1,
    file: bytes('file'),
    name: text('name'),
    console: text('console'),
    failure: text('failure'),
    decides: u32('decides'),
    decidingKey: questions[u32('decides') - 1]?.key ?? null,
    readAs: Object.fromEntries(questions.filter(({ kind }) => kind in numberResults)
      .map(({ key, kind }) => [key, number(key, kind === 'count')])),
    pieceCount: u32('pose_count'),
    poses: new Float64Array(x.memory.buffer, u32('poses'), u32('pose_count') * at.get('pose_values')).slice(),
    scale: view.getFloat64(at.get('scale'), true),
  };
}

// What a page and a module of different builds are told: the one does not
// give what the other reads.
export class BuildMismatch extends Error {}

const mismatch = (why) => new BuildMismatch(
  `This page and its program (korvelan.wasm) come from different builds: ${why}. ` +
  'Reload the page; if this stays, the site holds files of two builds.');

// The results the page reads, each with its size in bytes; a module whose
// layout lacks one, or places it beyond its results, is of another build.
const resultSizes = {
  written: 4, decides: 4, page_refused: 4, file: 4, file_size: 4, console: 4, console_size: 4, failure: 4,
  failure_size: 4, name: 4, name_size: 4, poses: 4, pose_count: 4, scale: 8,
};

// The results of a number answer, by its kind: each named after the
// answer's key ("pieces.wrapped"), with its size in bytes.
const numberResults = {
  decimal: { value: 8, read: 1, defaulted: 1 },
  count: { value: 8, read: 1, defaulted: 1, stopped_early: 1, wrapped: 1 },
};

// Where a question's texts are in its entry, each a NUL-ended text's address.
const questionTexts = { key: 'question.key', text: 'question.text', shownDefault: 'question.default',
  kind: 'question.kind' };

// The tables korvelan_layout() and korvelan_questions() point to: the count
// of entries, then where they are. An entry of the layout is the address of
// its name (ended by NUL), then its number.
const tableEntrySize = 8;
const layouts = new WeakMap();
const questionTables = new WeakMap();

function readTable(memory, table) {
  return { count: memory.getUint32(table, true), entries: memory.getUint32(table + 4, true) };
}

function readText(x, at) {
  const memory = new Uint8Array(x.memory.buffer);
  const end = memory.indexOf(0, at);
  return new TextDecoder().decode(memory.subarray(at, end));
}

// The layout of the results of `instance`'s module, read from the module
// once: a Map from each result's name to where it is in the results, with
// `results_size` and `pose_values` (the numbers of a piece's pose). Throws
// BuildMismatch when the module does not give what the page reads.
export function moduleLayout(instance) {
  if (layouts.has(instance)) {
    return layouts.get(instance);
  }
  const x = instance.exports;
  if (typeof x.korvelan_layout !== 'function') {
    throw mismatch('the program does not say how it gives its results');
  }
  const memory = new DataView(x.memory.buffer);
  const { count, entries } = readTable(memory, x.korvelan_layout());
  const layout = new Map();
  for (let i = 0; i < count; i++) {
    layout.set(readText(x, memory.getUint32(entries + tableEntrySize * i, true)),
               memory.getUint32(entries + tableEntrySize * i + 4, true));
  }
  const missing = [...Object.keys(resultSizes), 'results_size', 'pose_values', 'question_size',
    ...Object.values(questionTexts)].filter((name) => !layout.has(name));
  if (missing.length) {
    throw mismatch(`the program gives no ${missing.join(', ')}`);
  }
  checkWithinResults(layout, resultSizes);
  layouts.set(instance, layout);
  return layout;
}

// Throws BuildMismatch when a result of `sizes` lies beyond the results.
function checkWithinResults(layout, sizes) {
  const beyond = Object.entries(sizes).filter(([name, size]) => layout.get(name) + size > layout.get('results_size'));
  if (beyond.length) {
    throw mismatch(`the program places ${beyond.map(([name]) => name).join(', ')} beyond its results`);
  }
}

// The questions of `instance`'s module, in the order the program asks
// them, read once: each { key, text, shownDefault, kind }, all texts:
//   { key: 'length', text: 'Length of vrillet?', shownDefault: '20.0', kind: 'decimal' }
// kind is 'file' (the file's name), 'name' (a POV-Ray name), 'decimal' or
// 'count'. Throws BuildMismatch when the module gives no questions, or not
// the results of a number answer that the page reads.
export function moduleQuestions(instance) {
  if (questionTables.has(instance)) {
    return questionTables.get(instance);
  }
  const x = instance.exports;
  const at = moduleLayout(instance);
  if (typeof x.korvelan_questions !== 'function') {
    throw mismatch('the program does not say which questions it asks');
  }
  const memory = new DataView(x.memory.buffer);
  const { count, entries } = readTable(memory, x.korvelan_questions());
  const questions = Array.from({ length: count }, (_, i) => Object.fromEntries(
    Object.entries(questionTexts).map(([field, name]) =>
      [field, readText(x, memory.getUint32(entries + at.get('question_size') * i + at.get(name), true))])));
  const sizes = {};
  for (const { key, kind } of questions) {
    for (const [result, size] of Object.entries(numberResults[kind] ?? {})) {
      sizes[`${key}.${result}`] = size;
    }
  }
  const missing = Object.keys(sizes).filter((name) => !at.has(name));
  if (missing.length) {
    throw mismatch(`the program gives no ${missing.join(', ')}`);
  }
  checkWithinResults(at, sizes);
  questionTables.set(instance, questions);
  return questions;
}

// Tells `instance`'s module the keys of the answers the page gives, in the
// order it gives them (its fields' keys). The module's runs refuse a page
// that never said them, or said others than its questions' keys: runKorvelan
// then throws BuildMismatch with the module's reason.
export function introducePage(instance, keys) {
  const x = instance.exports;
  if (typeof x.korvelan_page !== 'function') {
    throw mismatch('the program does not ask which answers the page gives');
  }
  const said = new TextEncoder().encode(keys.join(' '));
  new Uint8Array(x.memory.buffer, x.korvelan_page(said.length), said.length).set(said);
}

// The bytes the console would read for six answers, each one line. An answer
// must not hold a character that ends or splits a line at the console (LF,
// CR, NUL, Ctrl-Z): the page refuses such an answer itself, and this throws a
// RangeError rather than let one answer run into another.
export function answerLines(answers) {
  answers.forEach((answer, i) => {
    if (/[\n\r\0\x1a]/.test(answer)) {
      throw new RangeError(`answer ${i + 1} holds a line end, NUL or Ctrl-Z`);
    }
  });
  return new TextEncoder().encode(answers.map((answer) => answer + '\n').join(''));
}
