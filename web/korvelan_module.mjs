// The korvelan WebAssembly module as the page and its tests use it: answers
// in, one run of the program, its results out. The module does the whole
// run; this only moves bytes across its memory.

// Runs the program once on `input`, a Uint8Array of the bytes the console
// would read (each answer ended by a line feed; answerLines makes them from
// six answers), with the module's instance (after _initialize). Returns what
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
//   poses     Float64Array, rx ry rz tx ty tz of each piece in file order,
//             as the run's own piece sequence gave them; empty unless written
//   scale     the piece shape's scale along X (length / 4); 0 unless written
export function runKorvelan(instance, input) {
  const x = instance.exports;
  const at = x.korvelan_answers(input.length);
  new Uint8Array(x.memory.buffer, at, input.length).set(input);
  const results = x.korvelan_run();
  // Read the memory only now: the run may have grown it. The offsets are
  // those of the results struct in korvelan_web.cpp.
  const view = new DataView(x.memory.buffer, results, 104);
  const u32 = (offset) => view.getUint32(offset, true);
  const bytes = (offset) => new Uint8Array(x.memory.buffer, u32(offset), u32(offset + 4)).slice();
  const text = (offset) => new TextDecoder().decode(bytes(offset));
  const number = (offset, isCount) => {
    if (view.getUint8(offset + 8) === 0) {
      return null;
    }
    const read = { value: view.getFloat64(offset, true), defaulted: view.getUint8(offset + 9) !== 0 };
    return isCount
      ? { ...read, stoppedEarly: view.getUint8(offset + 10) !== 0, wrapped: view.getUint8(offset + 11) !== 0 }
      : read;
  };
  return {
    written: u32(0) === 1,
    file: bytes(8),
    name: text(32),
    console: text(16),
    failure: text(24),
    decides: u32(4),
    readAs: { length: number(56, false), pieces: number(72, true), twists: number(88, false) },
    poses: new Float64Array(x.memory.buffer, u32(40), u32(44) * 6).slice(),
    scale: view.getFloat64(48, true),
  };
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
