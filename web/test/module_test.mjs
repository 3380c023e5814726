// The web module under node's WASI against the console program: its
// questions are the program's, every job of the end-to-end table writes the
// golden file and the console program's bytes, shows the same console text,
// and every refusal gives the program's own message beside the answer that
// decides it. A page and a module of different builds refuse each other.
//
//   node web/test/module_test.mjs KORVELAN_WASM KORVELAN_PROGRAM GOLDEN_DIR
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { WASI } from 'node:wasi';

import {
  BuildMismatch, answerLines, introducePage, moduleLayout, moduleQuestions, runKorvelan,
} from '../korvelan_module.mjs';
import { fnv1a64, jobs, largest, refusals } from './jobs.mjs';

const [wasm_path, program, golden_dir] = process.argv.slice(2).map((path) => path && resolve(path));
if (!golden_dir) {
  console.error('usage: module_test.mjs KORVELAN_WASM KORVELAN_PROGRAM GOLDEN_DIR');
  process.exit(2);
}

const wasm = readFileSync(wasm_path);

// A new instance of the module, told nothing yet.
async function newInstance() {
  const wasi = new WASI({ version: 'preview1', args: [], env: {} });
  const made = await WebAssembly.instantiate(wasm, wasi.getImportObject());
  wasi.initialize(made.instance);
  return made.instance;
}

// The instance of the checks, told the keys of its own questions as a page
// of its build is.
const instance = await newInstance();
const keys = moduleQuestions(instance).map(({ key }) => key);
introducePage(instance, keys);

const bytes_of = (text) => Buffer.from(text, 'utf8');

// The console program on the same answers, in a fresh folder: its status,
// console text and the one file it wrote, if any.
function run_program(input) {
  const folder = mkdtempSync(join(tmpdir(), 'korvelan-web-'));
  try {
    const run = spawnSync(program, [], { cwd: folder, input: bytes_of(input), timeout: 60000 });
    const names = readdirSync(folder);
    assert.ok(names.length <= 1, `the program wrote ${names}`);
    return {
      status: run.status,
      console: run.stdout.toString('utf8'),
      file: names.length ? readFileSync(join(folder, names[0])) : null,
    };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const error_report = (message) =>
  `\n\nERROR! \x07\n${message}\n- Exiting program\n[Press Any Key]\n`;

// The number of piece blocks in a file.
const blocks_in = (file) => Buffer.from(file).toString('latin1').split('\r\n   quadric { ').length - 1;

// The questions the module gives, which the build writes into the page,
// against the console program: its prompts as it prints them, in its
// order; each default, typed, gives what the empty answer gives; each kind
// is how the program takes the answer.
test('the module\'s questions are the console program\'s', async (t) => {
  const questions = moduleQuestions(instance);
  await t.test('the prompts as the program prints them, in order, defaults included', () => {
    const native = run_program('\n'.repeat(6));
    const bannerEnd = native.console.lastIndexOf('_\n') + 2;
    const prompts = native.console.slice(bannerEnd, native.console.indexOf('\n\nCreating'));
    assert.equal(questions.map(({ text, shownDefault }) => `${text} [${shownDefault}]: `).join(''), prompts);
  });
  await t.test('the keys, which the addresses that people keep hold', () => {
    assert.deepEqual(keys, ['file', 'union', 'piece', 'length', 'pieces', 'twists']);
  });
  const answered = (i, answer) => runKorvelan(instance, answerLines(questions.map((_, j) => (j === i ? answer : ''))));
  const defaults = runKorvelan(instance, answerLines(questions.map(() => '')));
  // What shows that the program takes an answer as its kind says.
  const takenAs = {
    file: (i) => assert.equal(answered(i, 'probe.pov').name, 'probe.pov'),
    name: (i) => assert.match(Buffer.from(answered(i, 'Probe').file).toString('latin1'), /^#declare Probe = /m),
    decimal: (i, key) => assert.deepEqual(answered(i, '1d1').readAs[key], { value: 10, defaulted: false }),
    count: (i, key) => assert.deepEqual(answered(i, '7.9').readAs[key],
                                        { value: 7, defaulted: false, stoppedEarly: true, wrapped: false }),
  };
  for (const [i, { key, text, shownDefault, kind }] of questions.entries()) {
    await t.test(`${text} ${kind}, default ${shownDefault}`, () => {
      assert.ok(kind in takenAs, `kind ${kind}`);
      takenAs[kind](i, key);
      const typed = answered(i, shownDefault);
      assert.ok(typed.written);
      assert.ok(Buffer.from(typed.file).equals(Buffer.from(defaults.file)), 'the default typed gives another file');
    });
  }
});

test('every job writes the golden file and the console program\'s bytes', async (t) => {
  for (const job of jobs) {
    await t.test(job.name, () => {
      const page = runKorvelan(instance, bytes_of(job.input));
      const native = run_program(job.input);
      assert.equal(page.failure, '');
      assert.ok(page.written);
      assert.equal(native.status, 0);
      assert.equal(page.console, native.console);
      assert.ok(Buffer.from(page.file).equals(native.file), 'file differs from the program\'s');
      if (job.golden) {
        const golden = readFileSync(join(golden_dir, `${job.golden}.pov`));
        assert.ok(Buffer.from(page.file).equals(golden), `file differs from ${job.golden}.pov`);
      }
      if (!/[\r\n]/.test(job.input.split('\n').slice(0, 3).join(''))) {
        assert.equal(page.poses.length, 6 * blocks_in(page.file), 'one pose per piece block');
      }
    });
  }
});

test('the largest job matches its size and hash', () => {
  const started = performance.now();
  const page = runKorvelan(instance, bytes_of(largest.input));
  const elapsed = performance.now() - started;
  const [size, hash, pieces] = readFileSync(join(golden_dir, 'largest.fnv'), 'utf8').trim().split(/\s+/);
  assert.ok(page.written);
  assert.equal(page.file.length, Number(size));
  assert.equal(fnv1a64(page.file), hash);
  assert.equal(page.poses.length / 6, Number(pieces));
  console.log(`# largest job in the module: ${page.file.length} bytes in ${elapsed.toFixed(0)} ms`);
});

// The numbers of the file's piece blocks, "rotate <rx ry rz> translate <tx ty tz>".
const block_numbers = (file) =>
  [...Buffer.from(file).toString('latin1').matchAll(/rotate <(\S+) (\S+) (\S+)> translate <(\S+) (\S+) (\S+)>/g)]
    .map((match) => match.slice(1).map(Number));

test('the poses are the run\'s own, one per block of the file, in order', async (t) => {
  for (const input of ['\n\n\n\n\n\n', '\n\n\n1\n8\n2\n', '\n\n\n10\n11\n-1\n', '\n\n\n20\n10\n2\n']) {
    await t.test(JSON.stringify(input), () => {
      const page = runKorvelan(instance, bytes_of(input));
      const blocks = block_numbers(page.file);
      assert.equal(page.poses.length, 6 * blocks.length);
      blocks.forEach((numbers, piece) => {
        const pose = [...page.poses.slice(6 * piece, 6 * piece + 6)];
        // Each number is the file's, before its rounding to 3 decimals.
        pose.forEach((value, i) => assert.ok(Math.abs(value - numbers[i]) <= 0.0005 + 1e-9,
          `piece ${piece}: ${pose} against ${numbers}`));
      });
    });
  }
  // The steps of the default job, unrounded: the pose is the run's, not the file's text.
  const page = runKorvelan(instance, bytes_of('\n\n\n\n\n\n'));
  assert.equal(page.scale, 5);
  assert.deepEqual([...page.poses.slice(6, 12)], [0, 7.346938775510204, 0, 0, 0.40816326530612246, 0]);
  const negative = runKorvelan(instance, bytes_of('\n\n\n-10\n\n\n'));
  assert.equal(negative.scale, -2.5);
  assert.equal(negative.poses.length, 0, 'an empty union has no pose');
});

// How the run read each number answer, and which question decides a refusal.
const number = (value, defaulted = false) => ({ value, defaulted });
const count = (value, { defaulted = false, stoppedEarly = false, wrapped = false } = {}) =>
  ({ value, defaulted, stoppedEarly, wrapped });
const readings = [
  { name: 'defaults', input: '\n\n\n\n\n\n', decides: 0,
    readAs: { length: number(20, true), pieces: count(50, { defaulted: true }), twists: number(1, true) } },
  { name: 'a unit after the length', input: '\n\n\n12 units\n7\n2.5\n', decides: 0,
    readAs: { length: number(12), pieces: count(7), twists: number(2.5) } },
  { name: 'text as the length', input: '\n\n\nabc\n\n-0\n', decides: 0,
    readAs: { length: number(20, true), pieces: count(50, { defaulted: true }), twists: number(1, true) } },
  { name: 'a count that stops at the point', input: '\n\n\n\n5.5\n\n', decides: 0,
    readAs: { length: number(20, true), pieces: count(5, { stoppedEarly: true }), twists: number(1, true) } },
  { name: 'a count that wraps', input: '\n\n\n\n65538\n\n', decides: 0,
    readAs: { length: number(20, true), pieces: count(2, { wrapped: true }), twists: number(1, true) } },
  { name: 'text as the count', input: '\n\n\n\nx\n\n', decides: 0,
    readAs: { length: number(20, true), pieces: count(50, { defaulted: true, stoppedEarly: true }),
      twists: number(1, true) } },
  { name: 'a negative count and length', input: '\n\n\n-4\n-5\n\n', decides: 0,
    readAs: { length: number(-4), pieces: count(-5), twists: number(1, true) } },
  { name: 'a count that stops and wraps', input: '\n\n\n\n99999.5\n\n', decides: 5,
    readAs: { length: number(20, true), pieces: count(-31073, { stoppedEarly: true, wrapped: true }),
      twists: null } },
  { name: 'one piece, refused at the count', input: '\n\n\n3\n1\n\n', decides: 5,
    readAs: { length: number(3), pieces: count(1), twists: null } },
  { name: 'a length too small for the default count', input: '\n\n\n1e-322\n\n\n', decides: 5,
    readAs: { length: number(1e-322), pieces: count(50, { defaulted: true }), twists: null } },
  { name: 'a length beyond doubles', input: '\n\n\n1e400\n\n\n', decides: 4,
    readAs: { length: null, pieces: null, twists: null } },
  { name: 'a name too long', input: '\n\n' + 'q'.repeat(4096) + '\n\n\n\n', decides: 3,
    readAs: { length: null, pieces: null, twists: null } },
  { name: 'twists beyond doubles', input: '\n\n\n\n\n-1e400\n', decides: 6,
    readAs: { length: number(20, true), pieces: count(50, { defaulted: true }), twists: null } },
  { name: 'twists beyond the angles', input: '\n\n\n\n2\n1e307\n', decides: 6,
    readAs: { length: number(20, true), pieces: count(2), twists: number(1e307) } },
  { name: 'a name that breaks the comments', input: './*a.pov\n\n\n7\n\n\n', decides: 1,
    readAs: { length: null, pieces: null, twists: null } },
  { name: 'a file that cannot be created', input: 'sub/\n\n\n7\n', decides: 1,
    readAs: { length: number(7), pieces: count(50, { defaulted: true }), twists: number(1, true) } },
];

test('each number answer is read as the run took it', async (t) => {
  for (const reading of readings) {
    await t.test(reading.name, () => {
      const page = runKorvelan(instance, bytes_of(reading.input));
      assert.equal(page.decides, reading.decides);
      assert.equal(page.written, reading.decides === 0);
      assert.deepEqual(page.readAs, reading.readAs);
    });
  }
});

test('refusals carry the program\'s message and the answer that decides them', async (t) => {
  for (const refusal of refusals) {
    await t.test(refusal.name, () => {
      const page = runKorvelan(instance, bytes_of(refusal.input));
      const native = run_program(refusal.input);
      assert.equal(page.written, false);
      assert.equal(page.file.length, 0, 'no file after a refusal');
      assert.notEqual(page.failure, '');
      assert.equal(native.status, 1);
      assert.equal(native.file, null);
      assert.equal(native.console, page.console + error_report(page.failure));
      assert.equal(page.decides, refusal.decides);
    });
  }
});

test('a name with a folder part is saved under its last part, written as typed', async (t) => {
  const golden = readFileSync(join(golden_dir, 'default.pov'), 'latin1');
  for (const [answer, name] of [['scenes/x.pov', 'x.pov'], ['sub\\y.pov', 'y.pov']]) {
    await t.test(answer, () => {
      const page = runKorvelan(instance, bytes_of(`${answer}\n`));
      assert.ok(page.written);
      assert.equal(page.name, name);
      assert.equal(Buffer.from(page.file).toString('latin1'), golden.replaceAll('twist.pov', answer));
    });
  }
});

test('a run after a refusal starts afresh', () => {
  runKorvelan(instance, bytes_of('\n\n\n\n1\n\n'));
  const page = runKorvelan(instance, bytes_of('\n\n\n5\n2\n1\n'));
  assert.equal(page.failure, '');
  assert.equal(page.decides, 0);
  assert.ok(Buffer.from(page.file).equals(readFileSync(join(golden_dir, 'two_pieces.pov'))));
});

test('a run repeated on the same answers reports the same results', () => {
  const first = runKorvelan(instance, bytes_of('\n\n\n5\n4\n1\n'));
  const x = instance.exports;
  const at = moduleLayout(instance);
  const view = new DataView(x.memory.buffer, x.korvelan_run(), at.get('results_size'));
  assert.equal(view.getUint32(at.get('written'), true), 1, 'written');
  assert.equal(view.getUint32(at.get('file_size'), true), first.file.length, 'file size');
  assert.equal(view.getUint32(at.get('pose_count'), true), first.pieceCount, 'pose count');
  assert.equal(first.poses.length, first.pieceCount * at.get('pose_values'));
});

// A module that gives its results another way is refused, with the reason,
// before any run: a layout table, and a table of questions if given, are
// made in a memory of their own.
test('a module of another build is refused by name', async (t) => {
  const moduleOf = (entries, questions = null) => {
    const memory = new WebAssembly.Memory({ initial: 1 });
    const data = new DataView(memory.buffer);
    let free = 4096;
    const text = (value) => {
      new Uint8Array(memory.buffer, free, value.length + 1).set([...Buffer.from(value), 0]);
      free += value.length + 1;
      return free - value.length - 1;
    };
    const table = 16;
    data.setUint32(table, entries.length, true);
    data.setUint32(table + 4, 64, true);
    entries.forEach(([name, at], i) => {
      data.setUint32(64 + 8 * i, text(name), true);
      data.setUint32(64 + 8 * i + 4, at, true);
    });
    const exports = { memory, korvelan_layout: () => table };
    if (questions) {
      const layout = new Map(entries);
      const questionTable = 24;
      data.setUint32(questionTable, questions.length, true);
      data.setUint32(questionTable + 4, 1024, true);
      questions.forEach((question, i) => {
        for (const [field, name] of [['key', 'question.key'], ['text', 'question.text'],
                                     ['shownDefault', 'question.default'], ['kind', 'question.kind']]) {
          data.setUint32(1024 + layout.get('question_size') * i + layout.get(name), text(question[field]), true);
        }
      });
      exports.korvelan_questions = () => questionTable;
    }
    return { exports };
  };
  const real = moduleLayout(instance);
  const all = [...real.entries()];
  const questions = moduleQuestions(instance);
  const cases = [
    ['an older module with no layout', { exports: { memory: instance.exports.memory } }, /does not say how/],
    ['no scale', moduleOf(all.filter(([name]) => name !== 'scale')), /gives no scale$|gives no scale\./],
    ['results too short', moduleOf(all.map(([name, at]) => [name, name === 'results_size' ? 8 : at])),
      /places .*scale beyond its results/],
    ['no questions', moduleOf(all), /does not say which questions it asks/],
    ['a count without its wrapping', moduleOf(all.filter(([name]) => name !== 'pieces.wrapped'), questions),
      /gives no pieces\.wrapped\./],
    ['a number beyond the results',
      moduleOf(all.map(([name, at]) => [name, name === 'results_size' ? real.get('twists.value') : at]), questions),
      /places twists\.value, twists\.read, twists\.defaulted beyond its results/],
  ];
  for (const [name, module, why] of cases) {
    await t.test(name, () => {
      assert.throws(() => runKorvelan(module, bytes_of('\n\n\n\n\n\n')),
                    (error) => error instanceof BuildMismatch && /different builds/.test(error.message) && why.test(error.message));
    });
  }
  // The tables made here read back as the module's own.
  assert.deepEqual(moduleLayout(moduleOf(all)), real);
  assert.deepEqual(moduleQuestions(moduleOf(all, questions)), questions);
});

// The module's runs refuse a page that did not say which answers it gives,
// or gave others than the module's questions (a page of another build, its
// fields in another order or of other questions): nothing runs, and the
// reason names both.
test('a page of another build is refused by the module, and nothing runs', async (t) => {
  const cases = [
    ['a page that says nothing', null, /the page does not say which answers it gives/],
    ['an empty list', [], /the page does not say which answers it gives/],
    ['answers in another order', ['file', 'union', 'piece', 'pieces', 'length', 'twists'],
      /reads the answers file, union, piece, length, pieces, twists in this order, and the page gives file, union, piece, pieces, length, twists/],
    ['an answer fewer', keys.slice(0, 5), /and the page gives file, union, piece, length, pieces\./],
    ['an answer more', [...keys, 'colour'], /and the page gives .*twists, colour\./],
  ];
  for (const [name, said, why] of cases) {
    await t.test(name, async () => {
      const module = await newInstance();
      if (said) {
        introducePage(module, said);
      }
      assert.throws(() => runKorvelan(module, bytes_of('\n\n\n\n\n\n')),
                    (error) => error instanceof BuildMismatch && /different builds/.test(error.message) &&
                      why.test(error.message));
      const at = moduleLayout(module);
      const view = new DataView(module.exports.memory.buffer, module.exports.korvelan_run(), at.get('results_size'));
      assert.equal(view.getUint32(at.get('page_refused'), true), 1, 'page refused');
      assert.equal(view.getUint32(at.get('written'), true), 0, 'written');
      assert.equal(view.getUint32(at.get('console_size'), true), 0, 'the program ran: it showed its console text');
      // Told the keys of its own questions, the same module runs.
      introducePage(module, keys);
      assert.ok(runKorvelan(module, bytes_of('\n\n\n\n\n\n')).written);
    });
  }
});
