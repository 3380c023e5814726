// The web module under node's WASI against the console program: every job
// of the end-to-end table writes the golden file and the console program's
// bytes, shows the same console text, and every refusal gives the program's
// own message beside the answer that decides it.
//
//   node web/test/module_test.mjs KORVELAN_WASM KORVELAN_PROGRAM GOLDEN_DIR
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { WASI } from 'node:wasi';

import { runKorvelan } from '../korvelan_module.mjs';
import { fnv1a64, jobs, largest, refusals } from './jobs.mjs';

const [wasm_path, program, golden_dir] = process.argv.slice(2).map((path) => path && resolve(path));
if (!golden_dir) {
  console.error('usage: module_test.mjs KORVELAN_WASM KORVELAN_PROGRAM GOLDEN_DIR');
  process.exit(2);
}

const wasi = new WASI({ version: 'preview1', args: [], env: {} });
const { instance } = await WebAssembly.instantiate(readFileSync(wasm_path), wasi.getImportObject());
wasi.initialize(instance);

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

test('the poses are the numbers of the file\'s blocks, in order', () => {
  const page = runKorvelan(instance, bytes_of('\n\n\n\n\n\n'));
  assert.equal(page.scale, 5);
  assert.equal(page.poses.length, 50 * 6);
  assert.deepEqual([...page.poses.slice(0, 12)], [0, 0, 0, 0, 0, 0, 0, 7.347, 0, 0, 0.408, 0]);
  assert.deepEqual([...page.poses.slice(-6)], [0, 360, 0, 0, 20, 0]);
  const negative = runKorvelan(instance, bytes_of('\n\n\n-10\n\n\n'));
  assert.equal(negative.scale, -2.5);
  assert.equal(negative.poses.length, 0, 'an empty union has no pose');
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
