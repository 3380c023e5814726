// The korvelan WebAssembly module as the page and its tests use it: answers
// in, one run of the program, its results out. The module does the whole
// run; this only moves bytes across its memory.

// Runs the program once on `answers`, the bytes of the answers as the
// console reads them (each ended by a line feed), with the module's
// instance (after _initialize). Returns what the run gave:
//   written   true when the file was written
//   file      its bytes (a copy), empty after a refusal
//   name      the name to save it under (the answered name's last part)
//   console   the console text the program showed
//   failure   the refusal or error message, '' after a written file
//   decides   the answer (1 to 6) the refusal stands beside, 0 if none
//   poses     Float64Array of rx ry rz tx ty tz per piece, as the file declares them
//   scale     the piece shape's scale along X, as the file declares it
export function run_korvelan(instance, answers) {
  const x = instance.exports;
  const at = x.korvelan_answers(answers.length);
  new Uint8Array(x.memory.buffer, at, answers.length).set(answers);
  const written = x.korvelan_run() === 0;
  // Read the memory only now: the run may have grown it.
  const bytes = (pointer, size) => new Uint8Array(x.memory.buffer, pointer, size).slice();
  const text = (pointer, size) => new TextDecoder().decode(bytes(pointer, size));
  const count = x.korvelan_pose_count();
  return {
    written,
    file: bytes(x.korvelan_file(), x.korvelan_file_size()),
    name: text(x.korvelan_download_name(), x.korvelan_download_name_size()),
    console: text(x.korvelan_console(), x.korvelan_console_size()),
    failure: text(x.korvelan_failure(), x.korvelan_failure_size()),
    decides: x.korvelan_deciding_answer(),
    poses: new Float64Array(x.memory.buffer, x.korvelan_poses(), count * 6).slice(),
    scale: x.korvelan_piece_scale(),
  };
}

// The answers of the page's six fields as the console would read them.
export function answer_lines(answers) {
  return new TextEncoder().encode(answers.map((answer) => answer + '\n').join(''));
}
