// The page's pure functions under node: the refusals it makes itself, the
// line under a number's field, the address's answers. The name rule is
// checked against POV-Ray itself where it is installed.
//
//   node web/test/unit_test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  addressWith, answersInAddress, controlRefusal, nameRefusal, pageRefusals, putAnswer, readAsText, valuesOf,
} from '../answers.js';
import { reservedWords } from '../pov_names.js';
import { fallbackName, longestSavedName, savedName } from '../save_name.js';

test('names: POV-Ray identifiers are taken, anything else refused and quoted whole', async (t) => {
  const cases = [
    ['', null],
    ['Macaroni', null],
    ['Spiral_2', null],
    ['Sphere', null],  // names are case-sensitive: only `sphere` is a word of the language
    [`S${'_'.repeat(254)}`, null],
    ['my part', /character 3 is a space/],
    ['2Twist', /begins with \u201c2\u201d, not a letter/],
    ['_x', /begins with \u201c_\u201d/],
    ['Pi\u00e8ce', /character 3 is \u201c\u00e8\u201d/],
    ['Tab\there', /character 4 is U\+0009/],
    ['sphere', /one of POV-Ray's own words/],
    ['x', /one of POV-Ray's own words/],
    [`P${'a'.repeat(255)}`, /it has 256 characters/],
    ['Macaroni = object { sphere { 0, 1 } } #fopen Evil "pwned.txt" write', /character 9 is a space/],
  ];
  for (const [name, refused] of cases) {
    await t.test(JSON.stringify(name.length > 40 ? `${name.slice(0, 40)}...` : name), () => {
      const text = nameRefusal(name);
      if (!refused) {
        assert.equal(text, '');
        return;
      }
      assert.match(text, refused);
      assert.ok(text.includes(`\u201c${name}\u201d`), 'the whole name is not quoted');
    });
  }
});

// Questions as the page's fields give them: the program's keys, and each
// kind, which decides the page's own refusals.
const questions = [
  { key: 'file', kind: 'file' }, { key: 'union', kind: 'name' }, { key: 'piece', kind: 'name' },
  { key: 'length', kind: 'decimal' }, { key: 'pieces', kind: 'count' }, { key: 'twists', kind: 'decimal' },
];

test('the page refuses names only in the answers of the kind name, line ends in every answer', () => {
  const refusals = pageRefusals(questions, ['my scene.pov', 'my union', 'Part', '1\r2', '', 'sphere']);
  assert.deepEqual(refusals.map((refusal) => refusal?.status ?? null),
                   [null, 'is not a name POV-Ray takes', null, 'holds a character the page refuses', null, null]);
  assert.match(refusals[3].field, /a carriage return \(character 2\)/);
  // The kind decides, not the place: a name asked first is refused there.
  const named = [{ key: 'union', kind: 'name' }, { key: 'file', kind: 'file' }];
  assert.deepEqual(pageRefusals(named, ['my union', 'my union']).map((refusal) => refusal?.status ?? null),
                   ['is not a name POV-Ray takes', null]);
});

test('control characters: each named with where it is', () => {
  assert.equal(controlRefusal('twist.pov'), '');
  for (const [value, said] of [['a\nb', 'a line feed (character 2)'], ['\rb', 'a carriage return (character 1)'],
                               ['ab\0', 'a NUL character (character 3)'], ['a\x1a', 'a Ctrl-Z (character 2)']]) {
    assert.ok(controlRefusal(value).includes(said), `${JSON.stringify(value)}: ${controlRefusal(value)}`);
  }
});

test('a line end from the address is shown as a sign and kept, refused, until the answer changes', () => {
  const field = { input: { value: '' } };
  putAnswer(field, 'a\r\nb.pov');
  assert.equal(field.input.value, 'a\u240d\u240ab.pov');
  assert.deepEqual(valuesOf([field]), ['a\r\nb.pov']);
  field.input.value = 'ab.pov';
  assert.deepEqual(valuesOf([field]), ['ab.pov']);
  putAnswer(field, 'plain.pov');
  assert.deepEqual(valuesOf([field]), ['plain.pov']);
});

test('the line under a number\'s field', () => {
  const cases = [
    [null, '20.0', false, ''],
    [{ value: 20, defaulted: true }, '20.0', false, 'Read as the default, 20.0.'],
    [{ value: 12, defaulted: false }, '20.0', false, 'Read as 12.'],
    [{ value: 2, defaulted: false, wrapped: true, stoppedEarly: false }, '50', true,
      'Read as 2: a count beyond -32768..32767 wraps around.'],
    [{ value: 5, defaulted: false, wrapped: false, stoppedEarly: true }, '50', true,
      'Read as 5: the count stops at the first character that is not a digit.'],
    [{ value: -1.5, defaulted: false }, '1.0', false, 'Read as -1.5.'],
  ];
  for (const [reading, fallback, isCount, shown] of cases) {
    assert.equal(readAsText(reading, fallback, isCount), shown);
  }
});

test('the address: answers read back as written, empty ones left out', () => {
  const answers = ['my scene & co.pov', 'Spiral', '', '2.5', 'a\r\nb', '#1?'];
  const address = addressWith({ pathname: '/sub/', hash: '#x' }, questions, answers);
  assert.equal(address, '/sub/?file=my+scene+%26+co.pov&union=Spiral&length=2.5&pieces=a%0D%0Ab&twists=%231%3F#x');
  const back = answersInAddress({ search: address.slice('/sub/'.length, address.indexOf('#')) }, questions);
  assert.deepEqual(back, answers.map((answer) => (answer === '' ? null : answer)));
  assert.equal(addressWith({ pathname: '/', hash: '' }, questions, ['', '', '', '', '', '']), '/');
  // Each answer is found by its question's key, wherever the key stands.
  assert.deepEqual(answersInAddress({ search: '?twists=3&file=a.pov' }, questions), ['a.pov', null, null, null, null, '3']);
});

// POV-Ray itself on the rule: a scene that declares the names as korvelan's
// file does, included at #version 1.0 as examples/twist_scene.pov does.
const povray = spawnSync('povray', ['--version']).error ? null : 'povray';
test('POV-Ray takes the names the page takes and refuses those it refuses', { skip: !povray && 'no povray' }, async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'korvelan-names-'));
  const parses = (name) => {
    writeFileSync(join(folder, 'twist.pov'),
                  `#declare ${name} = quadric { Sphere scale <5.00 1.0 1.0> }\r\n` +
                  `#declare Whole = object { union { quadric { ${name} rotate <0.000 0.000 0.000> } } }\r\n`);
    writeFileSync(join(folder, 'scene.pov'),
                  '#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n#include "shapes.inc"\n#version 1.0;\n#include "twist.pov"\n#version 3.7;\n' +
                  'camera { location <0, 0, -20> look_at 0 }\nobject { Whole pigment { rgb 1 } }\n');
    const run = spawnSync('povray', ['+Iscene.pov', '-D', '-F', '+W1', '+H1'], { cwd: folder, encoding: 'utf8' });
    return !/(?<!Possible )Parse Error/.test(run.stderr + run.stdout);
  };
  try {
    const words = [...reservedWords];
    const sample = [words[0], words.at(-1), 'sphere', 'union', 'declare', 'fopen', 'x', 't', 'clock', 'version'];
    const names = ['Sphere', 'A1_b', `S${'_'.repeat(254)}`, `P${'a'.repeat(255)}`, 'my_part', ...sample];
    for (const name of names) {
      await t.test(name.length > 40 ? `${name.slice(0, 20)}... (${name.length})` : name, () => {
        assert.equal(parses(name), nameRefusal(name) === '');
      });
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the name a file is saved under: one every browser takes as it is', async (t) => {
  const cases = [
    ['twist.pov', 'twist.pov'],
    ['vrill\u00e9 & co #1.pov', 'vrill\u00e9 & co #1.pov'],
    ['<a>.pov', '_a_.pov'],
    ['a|b*c?:"d".pov', 'a_b_c___d_.pov'],
    ['.hidden.pov', 'hidden.pov'],
    ['x.pov ', 'x.pov'],
    [' x.pov.', 'x.pov'],
    ['...', fallbackName],
    ['~a.pov', '_a.pov'],
    ['a%20b.pov', 'a_20b.pov'],
    ['a  b.pov', 'a b.pov'],
    ['a\tb\u00a0c\u3000.pov', 'a_b_c_.pov'],
    ['a\u202eb\u200b.pov', 'a_b_.pov'],
    ['CON.pov', '_CON.pov'],
    ['lpt1', '_lpt1'],
    ['x.lnk', 'x_lnk'],
    ['noext', 'noext'],
  ];
  for (const [name, saved] of cases) {
    await t.test(JSON.stringify(name), () => assert.equal(savedName(name), saved));
  }
  await t.test('too long: cut to whole characters, the extension kept', () => {
    for (const [name, cut] of [
      [`${'x'.repeat(250)}.pov`, `${'x'.repeat(236)}.pov`],
      [`${'\u00e9'.repeat(125)}.pov`, `${'\u00e9'.repeat(118)}.pov`],
      [`${'\u{1f600}'.repeat(70)}.pov`, `${'\u{1f600}'.repeat(59)}.pov`],
      [`${'x'.repeat(235)} .${'y'.repeat(20)}`, `${'x'.repeat(235)} .yyy`],  // no extension that long
    ]) {
      assert.equal(savedName(name), cut);
      assert.ok(Buffer.byteLength(savedName(name)) <= longestSavedName);
    }
    assert.equal(savedName(`${'x'.repeat(236)}.pov`), `${'x'.repeat(236)}.pov`);
  });
});
