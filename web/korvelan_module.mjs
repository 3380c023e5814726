// The korvelan WebAssembly module as the page and its tests use it: answers
// in, one run of the program, its results out. The module does the whole
// run; this only moves bytes across its memory.

// Runs the program once on `input`, a Uint8Array of the bytes the console
// would read (each answer ended by a line feed; answerLines makes them from
// six answers), with the module's instance (after _initialize), reading its
// results by the names its layout gives (moduleLayout). Returns what
// the run gave, as data the run itself reported (never read back from its
// console text or its file):
//   written   true when the file was written
//   file      Uint8Array, its bytes (a copy); empty unless written
//   name      the name to save it under (the answered name's last part)
//   console   the console text the program showed
//   failure   the refusal or error message; '' after a written file
//   decides   the question (1 to 6) beside which the refusal stands; 0 if none
//   readAs    how each number answer was read, for the line under its field:
//               { length, pieces, twists }, each null when the run stopped
//               before that question was answered, otherwise
//               { value, defaulted } for length and twists, and
//               { value, defaulted, stoppedEarly, wrapped } for pieces:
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
  const answers = x.korvelan_answers(input.length);
  new Uint8Array(x.memory.buffer, answers, input.length).set(input);
  const results = x.korvelan_run();
  // Read the memory only now: the run may have grown it.
  const view = new DataView(x.memory.buffer, results, at.get('results_size'));
  const u32 = (name) => view.getUint32(at.get(name), true);
  const flag = (name) => view.getUint8(at.get(name)) !== 0;
  const bytes = (name) => new Uint8Array(x.memory.buffer, u32(name), u32(`${name}_size`)).slice();
  const text = (name) => new TextDecoder().decode(bytes(name));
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
    readAs: { length: number('length', false), pieces: number('pieces', true), twists: number('twists', false) },
    pieceCount: u32('pose_count'),
    poses: new Float64Array(x.memory.buffer, u32('poses'), u32('pose_count') * at.get('pose_values')).slice(),
    scale: view.getFloat64(at.get('scale'), true),
  };
}

// What a page of another build is told: its module gives no results as it reads them.
export class BuildMismatch extends Error {}

// The results the page reads, each with its size in bytes; a module whose
// layout lacks one, or places it beyond its results, is of another build.
const resultSizes = {
  written: 4, decides: 4, file: 4, file_size: 4, console: 4, console_size: 4, failure: 4, failure_size: 4,
  name: 4, name_size: 4, poses: 4, pose_count: 4, scale: 8,
  'length.value': 8, 'length.read': 1, 'length.defaulted': 1,
  'pieces.value': 8, 'pieces.read': 1, 'pieces.defaulted': 1, 'pieces.stopped_early': 1, 'pieces.wrapped': 1,
  'twists.value': 8, 'twists.read': 1, 'twists.defaulted': 1,
};

// The table korvelan_layout() points to: its count of entries, then where
// they are; each entry the address of its name (ended by NUL), then its number.
const tableEntrySize = 8;
const layouts = new WeakMap();

// The layout of the results of `instance`'s module, read from the module
// once: a Map from each result's name to where it is in the results, with
// `results_size` and `pose_values` (the numbers of a piece's pose). Throws
// BuildMismatch when the module does not give what the page reads.
export function moduleLayout(instance) {
  if (layouts.has(instance)) {
    return layouts.get(instance);
  }
  const x = instance.exports;
  const mismatch = (why) => new BuildMismatch(
    `This page and its program (korvelan.wasm) come from different builds: ${why}. ` +
    'Reload the page; if this stays, the site holds files of two builds.');
  if (typeof x.korvelan_layout !== 'function') {
    throw mismatch('the program does not say how it gives its results');
  }
  const memory = new DataView(x.memory.buffer);
  const table = x.korvelan_layout();
  const count = memory.getUint32(table, true);
  const entries = memory.getUint32(table + 4, true);
  const layout = new Map();
  for (let i = 0; i < count; i++) {
    const nameAt = memory.getUint32(entries + tableEntrySize * i, true);
    let end = nameAt;
    while (memory.getUint8(end) !== 0) {
      end += 1;
    }
    layout.set(new TextDecoder().decode(new Uint8Array(x.memory.buffer, nameAt, end - nameAt)),
               memory.getUint32(entries + tableEntrySize * i + 4, true));
  }
  const missing = [...Object.keys(resultSizes), 'results_size', 'pose_values'].filter((name) => !layout.has(name));
  if (missing.length) {
    throw mismatch(`the program gives no ${missing.join(', ')}`);
  }
  const beyond = Object.entries(resultSizes).filter(([name, size]) => layout.get(name) + size > layout.get('results_size'));
  if (beyond.length) {
    throw mismatch(`the program places ${beyond.map(([name]) => name).join(', ')} beyond its results`);
  }
  layouts.set(instance, layout);
  return layout;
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
