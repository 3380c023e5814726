// The jobs the web module and the page are checked on: the end-to-end table
// of tests/e2e (answers as the console reads them, the golden file written),
// some names the console keeps byte for byte, and the refusals with the
// answer that decides each (the number of questions asked before it).

// Written files, compared with the golden file where one is named and always
// with the file of the console program given the same answers.
export const jobs = [
  { name: 'Default', input: '\n\n\n\n\n\n', golden: 'default' },
  { name: 'NineOfTen', input: '\n\n\n1\n10\n1\n', golden: 'nine_of_ten' },
  { name: 'AngleWraps', input: '\n\n\n20\n10\n2\n', golden: 'wraps_twice' },
  { name: 'ExtendedStep', input: '\n\n\n1\n8\n2\n', golden: 'extended_step' },
  { name: 'StepAbove360', input: '\n\n\n10\n2\n3\n', golden: 'step_above_360' },
  { name: 'NegativeTwists', input: '\n\n\n10\n11\n-1\n', golden: 'negative_twists' },
  { name: 'NegativeLength', input: '\n\n\n-10\n\n\n', golden: 'negative_length' },
  { name: 'TwoPieces', input: '\n\n\n5\n2\n1\n', golden: 'two_pieces' },
  { name: 'LengthWithD', input: '\n\n\n1d1\n3\n0\n', golden: 'one_d_one' },
  { name: 'LengthNotANumber', input: '\n\n\nabc\n\n\n', golden: 'default' },
  { name: 'PiecesStopAtThePoint', input: '\n\n\n4\n5.5\n\n', golden: 'five_pieces' },
  { name: 'NegativePiecesNegativeLength', input: '\n\n\n-4\n-5\n\n', golden: 'negative_pieces' },
  { name: 'PiecesModulo65536', input: '\n\n\n\n65536\n\n', golden: 'default' },
  { name: 'CrLfInput', input: '\r\n\r\n\r\n1\r\n10\r\n1\r\n', golden: 'nine_of_ten' },
  { name: 'NamesWithBlanks', input: 'my scene.pov\nmy union\nmy part\n2.5\n17\n0.5\n', golden: 'named' },
  { name: 'InputEndsEarly', input: '\n\n\n1\n10', golden: 'nine_of_ten' },
  { name: 'InputEndsAfterLength', input: '\n\n\n-10\n', golden: 'negative_length' },
  { name: 'CtrlZAfterText', input: '\n\n\n1\n10\x1a7\n3\n', golden: 'nine_of_ten' },
  { name: 'CtrlZAtLineStart', input: '\n\n\n\x1a5\n3\n9\n', golden: 'default' },
  { name: 'NulEndsAnswer', input: '\n\n\n1\0junk\n10\n1\n', golden: 'nine_of_ten' },
  // Bytes of the names that the console keeps.
  { name: 'AnswerEndingCrCrLf', input: '\nU\r\r\n\n\n\n\n' },
  { name: 'LoneCrInsideAnswer', input: '\n\nQ\rR\n\n\n\n' },
  { name: 'NonAsciiNames', input: 'vrillé.pov\nÜnion\n部品\n7\n9\n2.5\n' },
];

// The largest job: its size and FNV-1a hash are in tests/e2e/golden/largest.fnv.
export const largest = { name: 'Largest', input: 'largest.pov\n\n\n\n32767\n\n' };

// Refusals: the program's message and the answer (1 to 6) it stands beside.
export const refusals = [
  { name: 'LongAnswer', input: '\n' + 'n'.repeat(4096) + '\n\n\n\n\n', decides: 2 },
  { name: 'LengthBeyondDoubles', input: '\n\n\n1e400\n\n\n', decides: 4 },
  { name: 'TwistsBeyondDoubles', input: '\n\n\n\n\n-1e400\n', decides: 6 },
  { name: 'OnePiece', input: '\n\n\n\n1\n\n', decides: 5 },
  { name: 'NegativePiecesPositiveLength', input: '\n\n\n\n-5\n\n', decides: 5 },
  { name: 'LengthTooSmall', input: '\n\n\n1e-320\n32767\n\n', decides: 5 },
  { name: 'CountWrapsAround', input: '\n\n\n\n99999\n\n', decides: 5 },
  { name: 'CountStopsAtExponent', input: '\n\n\n\n1e2\n\n', decides: 5 },
  { name: 'StepBeyondDoubles', input: '\n\n\n\n2\n1e307\n', decides: 6 },
  { name: 'AnglesBeyondDoubles', input: '\n\n\n\n1000\n1e306\n', decides: 6 },
  // A name that would end or open a comment of the file.
  { name: 'NameClosesComment', input: 'a*/t.pov\n\n\n\n\n\n', decides: 1 },
  { name: 'NameOpensComment', input: 'x/*y.pov\n', decides: 1 },
  // A name that leaves no file name once its folder part is taken away:
  // the console cannot open it either.
  { name: 'FolderName', input: 'sub/\n', decides: 1 },
  { name: 'ParentFolderName', input: '..\n', decides: 1 },
];

// FNV-1a, 64 bits, as tests/e2e computes it.
export function fnv1a64(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) {
    hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  }
  return hash.toString(16).padStart(16, '0');
}
