// The page in a browser (headless Chromium, or Firefox on an X display),
// served from a local server: its questions are the console's, every save is
// the console program's file of the answers shown at that moment, byte for
// byte, and nothing while an answer is refused; Enter moves to the next
// question; a character that would end an answer at the console never
// reaches the program; each number's reading is shown under its field; the
// object stays in view on a phone and on a desktop; the page works without
// WebGL, without JavaScript (it says so), offline, and from a copied
// address (the figures are `make bench-web`'s). Keeps
// screenshots beside the site (Chromium's ../screenshot.png and
// ../screenshot-phone.png, Firefox's with -firefox before .png).
// The 3D view's own checks are in view_test.mjs.
//
//   node web/test/page_test.mjs SITE_DIR KORVELAN_PROGRAM GOLDEN_DIR [chromium|firefox]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import {
  canvasColours, desktop, focus, openPage as openSitePage, ready, serveSite, startSite, text, until, visible,
  watchdog as startWatchdog,
} from './browser.mjs';
import { fnv1a64, jobs, largest } from './jobs.mjs';
import { launchOptions } from './timing.mjs';

const [site, program, goldenDir] = process.argv.slice(2, 5).map((path) => path && resolve(path));
const engine = process.argv[5] ?? 'chromium';
if (!goldenDir || !launchOptions[engine]) {
  console.error('usage: page_test.mjs SITE_DIR KORVELAN_PROGRAM GOLDEN_DIR [chromium|firefox]');
  process.exit(2);
}
const chromium = engine === 'chromium';
const shotName = (name) => join(dirname(site), `${name}${chromium ? '' : '-firefox'}.png`);
const screenshots = { desktop: shotName('screenshot'), phone: shotName('screenshot-phone') };
// Firefox over WebDriver BiDi takes a viewport's size alone.
const phone = chromium ? { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }
  : { width: 390, height: 844 };

// --- the console program ------------------------------------------------------

// The console program on `input`, in a fresh folder: its console text and the file.
function runProgram(input) {
  const folder = mkdtempSync(join(tmpdir(), 'korvelan-page-'));
  try {
    const run = spawnSync(program, [], { cwd: folder, input: Buffer.from(input, 'utf8') });
    const names = readdirSync(folder);
    return {
      console: run.stdout.toString('utf8'),
      file: names.length === 1 ? readFileSync(join(folder, names[0])) : null,
    };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const fileOf = (answers) => runProgram(answers.map((answer) => `${answer}\n`).join('')).file;

// The message of the console program's error report.
const reportedMessage = (consoleText) => /ERROR! \x07\n(.*)\n- Exiting program/s.exec(consoleText)[1];

// --- the server and the browser ---------------------------------------------------

// What a new build serves: a page that says so, and a service worker with
// another digest of the site's files.
const asRebuilt = {
  '/': (body) => body.toString().replace('<h1>korvelan</h1>', '<h1>korvelan, rebuilt</h1>'),
  '/sw.js': (body) => body.toString().replace(/const version = '([^']*)'/, "const version = '$1-rebuilt'"),
};
// Pages beside the site, and in its folder /sub/, that are not the page.
const besides = Object.fromEntries(['/other.html', '/docs/', '/sub/other.html', '/sub/docs/']
  .map((path) => [path, `<!doctype html><title>Not korvelan</title><link rel="icon" href="data:,"><p id="beside">${path}, beside the page</p>`]));

// What a server of the site serves, and asks of it: while `offline`, every
// request fails as without a network; while `rebuilt`, the site is served
// as a new build would be; `served` lists the paths asked for.
function servingOf() {
  const serving = {
    pages: besides,
    offline: false,
    rebuilt: false,
    change: (path, body) => {
      const inSite = path.replace(/^\/sub\//, '/');
      return serving.rebuilt && asRebuilt[inSite] ? asRebuilt[inSite](body) : undefined;
    },
  };
  return serving;
}

const downloads = mkdtempSync(join(tmpdir(), 'korvelan-downloads-'));
let running;  // the local server and the browser
let browser;
let origin;
let finishedDownloads;  // Chromium: guid -> the name of the completed download
const downloadEvents = [];  // Chromium: called at each download's end

const watchdog = startWatchdog(`page checks in ${engine}`, 420000);

before(async () => {
  running = await startSite(site, engine, servingOf());
  ({ browser, origin } = running);
  if (chromium) {
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    finishedDownloads = new Map();
    const suggested = new Map();
    session.on('Browser.downloadWillBegin', (event) => suggested.set(event.guid, event.suggestedFilename));
    session.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') {
        finishedDownloads.set(event.guid, suggested.get(event.guid));
      }
      if (event.state !== 'inProgress') {
        downloadEvents.splice(0).forEach((next) => next());
      }
    });
  }
});

after(async () => {
  clearTimeout(watchdog);
  await running?.close();
  rmSync(downloads, { recursive: true, force: true });
});

// In the page before its scripts: each file the page saves (the link it
// clicks) is kept with its bytes in window.korvelanSaved. Chromium goes on
// to download it; Firefox, whose download needs a dialogue, does not.
function keepSaves(passOn) {
  window.korvelanSaved = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) {
      const saved = { name: this.download, bytes: null };
      window.korvelanSaved.push(saved);
      fetch(this.href).then((response) => response.arrayBuffer()).then((buffer) => {
        saved.bytes = Array.from(new Uint8Array(buffer), (byte) => String.fromCharCode(byte)).join('');
      });
      if (!passOn) {
        return undefined;
      }
    }
    return click.call(this);
  };
}

// Opens the page (at `path`, with `viewport`) of the local server (or of
// `at`, another origin), every request of which must go to that server;
// waits until it has run the program once. `beforeLoad` runs in the page
// before its scripts.
const openPage = ({ beforeLoad = [], at = origin, ...options } = {}) =>
  openSitePage(browser, at, { ...options, beforeLoad: [[keepSaves, chromium], ...[beforeLoad].flat()] });

// Runs `check(server)` with a server of the site of its own (its origin,
// its `serving` as servingOf makes it): a service worker registered there,
// its caches, and the server going offline or serving a new build touch
// no other check.
async function withOwnServer(check) {
  const serving = servingOf();
  const server = await serveSite(site, serving);
  try {
    await check({ origin: server.origin, serving });
  } finally {
    server.close();
  }
}

const fieldValues = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#questions input'), (input) => input.value));

// Replaces the answer in field `n` (1 to 6) with `text`, as if typed or
// pasted; returns at once, without waiting for the page to run.
function give(page, n, text) {
  return page.evaluate((id, value) => {
    const input = document.getElementById(id);
    input.focus();
    input.select();
    if (value === '') {
      document.execCommand('delete');
    } else {
      document.execCommand('insertText', false, value);
    }
  }, `a${n}`, text);
}

async function giveAll(page, answers) {
  for (let i = 0; i < 6; i++) {
    await give(page, i + 1, answers[i] ?? '');
  }
}

// Waits until the page has run the program on the answers given.
const settled = (page) => until(page, () => !document.getElementById('questions').hasAttribute('aria-busy'));

// Waits until the file's status matches `pattern`.
const statusSays = (page, pattern, timeout = 60000) => until(
  page, (source, flags) => new RegExp(source, flags).test(document.getElementById('file-status').textContent),
  { timeout }, pattern.source, pattern.flags);

const savedCount = (page) => page.evaluate(() => window.korvelanSaved.length);

// The file saved after `count` earlier saves: its name and bytes (Chromium:
// the downloaded file, which must be the one the page handed over).
async function savedFile(page, count) {
  const { name, bytes, more } = await until(page,
    (n) => window.korvelanSaved.length > n && window.korvelanSaved[n].bytes !== null &&
           { ...window.korvelanSaved[n], more: window.korvelanSaved.length - n - 1 },
    {}, count);
  assert.equal(more, 0, 'one action saved more than one file');
  return { name, bytes: Buffer.from(bytes, 'latin1') };
}

// Chromium: the downloaded file of that name, once complete.
async function downloaded(name, before) {
  const started = Date.now();
  for (;;) {
    const guid = [...finishedDownloads.keys()].find((key) => !before.has(key));
    if (guid) {
      assert.equal(finishedDownloads.get(guid), name);
      const bytes = readFileSync(join(downloads, name));
      rmSync(join(downloads, name));
      return bytes;
    }
    assert.ok(Date.now() - started < 30000, 'no download');
    await new Promise((next) => downloadEvents.push(next));
  }
}

// Saves with the button (by a click, or Enter on it) and returns the file.
async function save(page, how = 'click') {
  const count = await savedCount(page);
  await press(page, how);
  return savedFile(page, count);
}

// Presses the button: a click, or Enter on it.
async function press(page, how) {
  if (how === 'click') {
    await page.click('#download');
  } else {
    await focus(page, '#download');
    await page.keyboard.press('Enter');
  }
}

// In the page: window.korvelanNextSubmit resolves once the form's next
// submit (a press of the button) has been handled, the page's save included
// (it saves, or not, right then).
const nextSubmit = (page) => page.evaluate(() => {
  window.korvelanNextSubmit = new Promise((handled) => {
    document.getElementById('questions').addEventListener('submit', () => setTimeout(handled), { once: true });
  });
});

// Presses the button (a click, or Enter on it) once the page has run the
// answers given (a refusal shown moves the button), and checks that no file came.
async function savesNothing(page, message, how = 'click') {
  await settled(page);
  const count = await savedCount(page);
  await nextSubmit(page);
  await press(page, how);
  await page.evaluate(() => window.korvelanNextSubmit);
  assert.equal(await savedCount(page), count, message);
}


// --- the checks -----------------------------------------------------------------

test('the default answers: the console\'s questions, its file, the object drawn and turned', async () => {
  const page = await openPage();
  const native = runProgram('\n\n\n\n\n\n');

  // The questions as the console asks them, defaults included.
  const labels = await page.evaluate(() => Array.from(document.querySelectorAll('label'),
                                                       (label) => label.textContent.replace(/\s+/g, ' ').trim()));
  const bannerEnd = native.console.lastIndexOf('_\n') + 2;
  const prompts = native.console.slice(bannerEnd, native.console.indexOf('\n\nCreating'));
  assert.equal(labels.map((label) => `${label}: `).join(''), prompts);

  const before = new Set(finishedDownloads?.keys() ?? []);
  const saved = await save(page, 'enter');
  assert.equal(saved.name, 'twist.pov');
  assert.ok(saved.bytes.equals(native.file), 'the saved file differs from the program\'s file');
  if (chromium) {
    assert.ok((await downloaded('twist.pov', before)).equals(native.file), 'the download differs');
  }

  const colours = await canvasColours(page);
  assert.ok(colours.red > 0.03, `the object covers only ${(100 * colours.red).toFixed(1)}% of the preview`);
  assert.ok(colours.background > 0.3, 'no background around the object');
  // The arrow keys turn the object.
  const shown = await page.evaluate(() => document.getElementById('view').toDataURL());
  await focus(page, '#view');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await until(page, (old) => document.getElementById('view').toDataURL() !== old, { timeout: 10000 }, shown);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  page.checks();
  await page.close();
});

test('table jobs give the console program\'s bytes', async (t) => {
  const page = await openPage();
  // The page takes any file name, and union and piece names that POV-Ray takes.
  const named = { name: 'a file name with blanks and beyond ASCII', input: 'my sc\u00e8ne.pov\nMy_union\nMy_part\n2.5\n17\n0.5\n' };
  for (const name of ['NineOfTen', 'NegativeTwists', 'NegativeLength', named.name]) {
    await t.test(name, async () => {
      const job = [...jobs, named].find((candidate) => candidate.name === name);
      await giveAll(page, job.input.split('\n'));
      // Saved once the page has run them: a reading under a number that
      // comes or goes moves the button, and a click aimed at it before
      // lands where it was. (A save right after typing has its own check.)
      await settled(page);
      const saved = await save(page);
      assert.equal(saved.name, job.input.split('\n')[0] || 'twist.pov');
      assert.ok(saved.bytes.equals(runProgram(job.input).file), 'the saved file differs from the program\'s file');
    });
  }
  page.checks();
  await page.close();
});

test('a save right after typing is the file of the answers shown, and nothing while refused', async (t) => {
  const page = await openPage();
  // Each answer is typed and saved at once, with no pause for the page:
  // from the answers before it, in this order.
  const cases = [
    { name: 'pieces, click', field: 5, text: '7', how: 'click' },
    { name: 'pieces, Enter on the button', field: 5, text: '12', how: 'enter' },
    { name: 'a new name, click', field: 1, text: 'mine.pov', how: 'click' },
    { name: 'another name, Enter', field: 1, text: 'other.pov', how: 'enter' },
    { name: 'a refused count', field: 5, text: '1', how: 'click', refusedBy: 5 },
    { name: 'mended at once', field: 5, text: '3', how: 'enter' },
    { name: 'a refused length after a good file', field: 4, text: '1e400', how: 'enter', refusedBy: 4 },
  ];
  await giveAll(page, ['', '', '', '', '50', '']);
  await settled(page);
  for (const c of cases) {
    await t.test(c.name, async () => {
      await give(page, c.field, c.text);
      const answers = await fieldValues(page);
      if (c.refusedBy) {
        await savesNothing(page, 'a file was saved for a refused answer', c.how);
        const input = `${answers.join('\n')}\n`;
        assert.equal(await text(page, `#r${c.refusedBy}`),
                     reportedMessage(runProgram(input).console));
        assert.match(await text(page, '#file-status'), /^No file: /);
        return;
      }
      const saved = await save(page, c.how);
      assert.equal(saved.name, answers[0] || 'twist.pov');
      assert.ok(saved.bytes.equals(fileOf(answers)), `the file saved is not that of ${JSON.stringify(answers)}`);
    });
  }
  await give(page, 4, '');
  page.checks();
  await page.close();
});

// The program writes any name; a browser takes only some for a download
// (Chromium gives none at all for a name of 245 bytes or more, and renames
// the others): the page saves under a name the browser takes as it is, and
// the status names the file so.
test('a file name a browser cannot take is saved under one it can, and the status says which', async (t) => {
  const page = await openPage();
  const cases = [
    ['250 bytes', `${'n'.repeat(246)}.pov`, `${'n'.repeat(236)}.pov`],
    ['255 bytes beyond ASCII', `${'\u00e9'.repeat(125)}.pov.`, `${'\u00e9'.repeat(118)}.pov`],
    ['reserved characters', '<a>.pov', '_a_.pov'],
    ['a leading dot', '.hidden.pov', 'hidden.pov'],
    ['a trailing space', 'x.pov ', 'x.pov'],
    ['dots alone', '...', 'twist.pov'],
    ['a name a browser takes', 'mine.pov', 'mine.pov'],
  ];
  for (const [name, typed, savedAs] of cases) {
    await t.test(name, async () => {
      await give(page, 1, typed);
      await settled(page);
      const status = await text(page, '#file-status');
      assert.ok(status.startsWith(`${savedAs}: `), `the status names another file: ${status}`);
      assert.equal(status.includes(`\u201c${typed}\u201d`), savedAs !== typed, `the status does not say why: ${status}`);
      const before = new Set(finishedDownloads?.keys() ?? []);
      const saved = await save(page);
      assert.equal(saved.name, savedAs);
      const written = fileOf([typed]);
      assert.ok(saved.bytes.equals(written), 'the saved file is not the program\'s');
      if (chromium) {
        assert.ok((await downloaded(savedAs, before)).equals(written), 'the download differs');
      }
    });
  }
  page.checks();
  await page.close();
});

test('Enter moves to the next question and never saves', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    window.submits = 0;
    document.getElementById('questions').addEventListener('submit', () => { window.submits += 1; });
  });
  await focus(page, '#a1');
  const visited = [];
  const typed = ['9', 'U9', 'P9', '9', '9', '9'];
  for (let i = 0; i < 6; i++) {
    await page.keyboard.type(typed[i]);
    await page.keyboard.press('Enter');
    visited.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(visited, ['a2', 'a3', 'a4', 'a5', 'a6', 'download']);
  assert.equal(await page.evaluate(() => window.submits), 0, 'Enter in a question submitted the form');
  // On the button, Enter saves the answers shown.
  const saved = await save(page, 'enter');
  assert.ok(saved.bytes.equals(fileOf(typed)));
  page.checks();
  await page.close();
});

test('a character that ends an answer at the console never reaches the program', async (t) => {
  const page = await openPage();
  const others = ['spiral.pov', 'Spiral', 'Bead', '12', '30', '2'];
  const cases = [
    { name: 'Ctrl-Z in the name', field: 1, text: 'a\x1a.pov' },
    { name: 'Ctrl-Z inside the length', field: 4, text: '1\x1a2' },
    { name: 'NUL in the union name', field: 2, text: 'Spi\0ral' },
    // (a browser may make it a blank, which a piece name cannot hold)
    { name: 'a line feed pasted into the file name', field: 1, text: 'spi\nral.pov' },
    { name: 'a carriage return in the count', field: 5, text: '3\r0' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await giveAll(page, others);
      await give(page, c.field, c.text);
      const answers = await fieldValues(page);
      const held = /[\n\r\0\x1a]/.test(answers[c.field - 1]);
      if (held) {
        // Refused beside its field, in the page's words, and nothing saved.
        await savesNothing(page, 'a file was saved with a control character in an answer');
        assert.ok(await visible(page, `#r${c.field}`), 'no refusal beside the field');
        assert.match(await text(page, `#r${c.field}`), /would end the answer/);
        const shown = await page.evaluate(() => [...document.querySelectorAll('.refusal')].filter((element) => !element.hidden).length);
        assert.equal(shown, 1, 'a refusal beside another answer');
        // Mended, the file is that of the six answers. Saved once the page has
        // run them: the refusal then goes and the button moves up, and a click
        // aimed at it before that lands where it was.
        await give(page, c.field, others[c.field - 1]);
        await settled(page);
      } else {
        assert.doesNotMatch(answers.join(''), /[\n\r\0\x1a]/);
      }
      const mended = await fieldValues(page);
      const saved = await save(page);
      assert.ok(saved.bytes.equals(fileOf(mended)), `not the file of ${JSON.stringify(mended)}`);
    });
  }
  page.checks();
  await page.close();
});

// A shared link's names: the union and piece names go into the file as
// POV-Ray identifiers, so anything else (scene code above all) is refused
// beside its field, quoted whole, and nothing is run or saved.
test('a union or piece name POV-Ray cannot take as a name is refused, whole, and nothing saved', async (t) => {
  const injected = 'Macaroni = object { sphere { 0, 1 } } #fopen Evil "pwned.txt" write #write (Evil, "x\\n") ' +
    '#fclose Evil #declare Junk';
  const page = await openPage({ path: `/?union=${encodeURIComponent(injected)}` });
  const refused = async (field, name) => {
    assert.ok(await visible(page, `#r${field}`), `no refusal beside field ${field}`);
    const refusal = await text(page, `#r${field}`);
    assert.ok(refusal.includes(`\u201c${name}\u201d`), `the refusal does not quote the whole name: ${refusal}`);
    assert.match(await text(page, '#file-status'), /^No file: /);
    await savesNothing(page, 'a file was saved with a name POV-Ray refuses', 'enter');
  };
  await t.test('scene code from the address', async () => {
    assert.equal((await fieldValues(page))[1], injected);
    await refused(2, injected);
  });
  const cases = [
    { name: 'a blank', field: 3, text: 'my part' },
    { name: 'a digit first', field: 2, text: '2Twist' },
    { name: 'a letter beyond ASCII', field: 3, text: 'Pi\u00e8ce' },
    { name: 'a reserved word', field: 2, text: 'sphere' },
    { name: 'another reserved word', field: 3, text: 'union' },
    { name: 'longer than POV-Ray takes', field: 3, text: `P${'a'.repeat(255)}` },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await giveAll(page, ['', '', '']);
      await give(page, c.field, c.text);
      await settled(page);
      await refused(c.field, c.text);
    });
  }
  await t.test('names POV-Ray takes are saved', async () => {
    const answers = ['', `S${'_'.repeat(254)}`, 'Sphere2', '', '7'];
    await giveAll(page, answers);
    // (The long refusal above it gone, the button has moved.)
    await settled(page);
    const saved = await save(page);
    assert.ok(saved.bytes.equals(fileOf(answers)));
  });
  page.checks();
  await page.close();
});

// An address can hold what no field can: a line end in an answer.
test('a line end in an answer from the address is refused, not dropped', async (t) => {
  for (const [name, query, field, said] of [
    ['CR LF in the file name', 'file=a%0D%0Ab.pov', 1, /carriage return/],
    ['LF in the piece name', 'piece=Be%0Aad&pieces=7', 3, /line feed/],
  ]) {
    await t.test(name, async () => {
      const page = await openPage({ path: `/?${query}` });
      assert.ok(await visible(page, `#r${field}`), 'no refusal beside the field');
      assert.match(await text(page, `#r${field}`), said);
      await savesNothing(page, 'a file was saved for an answer with a line end');
      page.checks();
      await page.close();
    });
  }
});

test('how each number was read is shown under its field', async (t) => {
  const page = await openPage();
  const cases = [
    { answers: ['', '', '', '12 units'], field: 4, shown: 'Read as 12.' },
    { answers: ['', '', '', 'abc'], field: 4, shown: 'Read as the default, 20.0.' },
    { answers: ['', '', '', '2.5', '5.5'], field: 5,
      shown: 'Read as 5: the count stops at the first character that is not a digit.' },
    { answers: ['', '', '', '', '65538'], field: 5, shown: 'Read as 2: a count beyond -32768..32767 wraps around.' },
    { answers: ['', '', '', '', '', '-1.5'], field: 6, shown: 'Read as -1.5.' },
    { answers: ['', '', '', '', '0'], field: 5, shown: 'Read as the default, 50.' },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.answers), async () => {
      await giveAll(page, c.answers);
      await settled(page);
      assert.equal(await text(page, `#v${c.field}`), c.shown);
    });
  }
  await t.test('a negative length says so in the picture\'s place', async () => {
    await giveAll(page, ['', '', '', '-10']);
    await settled(page);
    assert.ok(await visible(page, '#picture-note'));
    assert.match(await text(page, '#picture-note'), /no piece.*negative length/);
    await giveAll(page, ['', '', '', '10']);
    await settled(page);
    assert.equal(await visible(page, '#picture-note'), false);
  });
  page.checks();
  await page.close();
});

test('the object is in view while each question is answered, on a phone and a desktop', async (t) => {
  for (const [name, viewport] of [['desktop 1280x800', desktop], ['phone 390x844', phone]]) {
    await t.test(name, async () => {
      const page = await openPage({ viewport, path: '/?file=spiral.pov&union=Spiral&piece=Bead&length=12&pieces=30&twists=2' });
      for (let n = 1; n <= 6; n++) {
        await focus(page, `#a${n}`);
        const where = await page.evaluate((id) => {
          const inside = (rect) => rect.top >= 0 && rect.left >= 0 && rect.bottom <= innerHeight && rect.right <= innerWidth;
          const field = document.getElementById(id).getBoundingClientRect();
          const picture = document.getElementById('view').getBoundingClientRect();
          const atField = document.elementFromPoint(field.left + field.width / 2, field.top + field.height / 2);
          return {
            field: inside(field), picture: inside(picture) && picture.height > 150, uncovered: atField?.id === id,
            button: inside(document.getElementById('download').getBoundingClientRect()),
          };
        }, `a${n}`);
        assert.ok(where.field && where.uncovered, `question ${n} is out of sight`);
        assert.ok(where.picture, `the picture is out of sight while question ${n} is focused`);
        if (viewport === desktop) {
          assert.ok(where.button, `the button is below the fold while question ${n} is focused`);
        }
      }
      assert.ok((await canvasColours(page)).red > 0.03, 'the object is not drawn');
      await page.evaluate(() => window.scrollTo(0, 0));
      await focus(page, '#a4');
      await page.screenshot({ path: viewport === desktop ? screenshots.desktop : screenshots.phone });
      if (viewport === phone && chromium) {
        // A swipe on the questions scrolls the page.
        await page.evaluate(() => window.scrollTo(0, 0));
        const box = await (await page.$('#a2')).boundingBox();
        await page.touchscreen.touchStart(box.x + 20, box.y + 200);
        await page.touchscreen.touchMove(box.x + 20, box.y + 50);
        await page.touchscreen.touchEnd();
        await until(page, () => window.scrollY > 50, { timeout: 5000 });
      }
      page.checks();
      await page.close();
    });
  }
});

test('a copied address gives the same six answers and file', async () => {
  const first = await openPage();
  const answers = ['my sc\u00e8ne & co #1.pov', 'Union_2', 'Part_1', '2.5', '17', '-0.5'];
  await giveAll(first, answers);
  await settled(first);
  const address = first.url();
  assert.ok(address.startsWith(`${origin}/?`), `the address ${address} holds no answers`);
  await first.close();
  const page = await openPage({ path: address.slice(origin.length) });
  assert.deepEqual(await fieldValues(page), answers);
  const saved = await save(page);
  assert.equal(saved.name, answers[0]);
  assert.ok(saved.bytes.equals(fileOf(answers)));
  page.checks();
  await page.close();
});

test('a module of another build is refused with the reason, and nothing runs', async () => {
  // The module as an older build gave it: no layout of its results.
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const made = WebAssembly.instantiate;
    WebAssembly.instantiate = async (...rest) => {
      const result = await made.apply(WebAssembly, rest);
      const { korvelan_layout: _, ...older } = result.exports;
      return { exports: older };
    };
  });
  await page.goto(`${origin}/`);
  await statusSays(page, /different builds/, 30000);
  assert.match(await text(page, '#file-status'),
               /^The program could not be loaded: This page and its program \(korvelan\.wasm\) come from different builds/);
  assert.ok(await page.evaluate(() => document.getElementById('download').disabled), 'the button saves with another build\'s module');
  await page.close();
});

// A page of another build: its fields give the answers in another order
// (here the length's and the twists' keys swapped). The module refuses it:
// nothing runs, the status says why, and nothing can be saved.
test('a page of another build is refused by the module with the reason, and nothing runs', async () => {
  await withOwnServer(async ({ origin: own, serving }) => {
    serving.change = (path, body) => (path === '/'
      ? Buffer.from(body.toString().replace('data-key="length"', 'data-key="LENGTH"')
        .replace('data-key="twists"', 'data-key="length"').replace('data-key="LENGTH"', 'data-key="twists"'))
      : undefined);
    const page = await browser.newPage();
    await page.goto(`${own}/`);
    await statusSays(page, /different builds/, 30000);
    assert.match(await text(page, '#file-status'),
                 /This page and its program \(korvelan\.wasm\) come from different builds: .*file, union, piece, twists, pieces, length/);
    assert.ok(await page.evaluate(() => {
      const button = document.getElementById('download');
      return button.disabled || button.getAttribute('aria-disabled') === 'true';
    }),
              'the button saves with a page of another build');
    await page.close();
  });
});

test('a run that traps is followed by a new instance of the program', async () => {
  const page = await openPage({
    beforeLoad: () => {
      // Each instance's run traps once when window.trapNextRun is set.
      const trapping = (instance) => ({
        exports: {
          ...instance.exports,
          korvelan_run: (...values) => {
            if (window.trapNextRun) {
              window.trapNextRun = false;
              throw new WebAssembly.RuntimeError('unreachable');
            }
            return instance.exports.korvelan_run(...values);
          },
        },
      });
      for (const name of ['instantiate', 'instantiateStreaming']) {
        const made = WebAssembly[name];
        WebAssembly[name] = async (...rest) => {
          const result = await made.apply(WebAssembly, rest);
          return result.instance ? { module: result.module, instance: trapping(result.instance) } : trapping(result);
        };
      }
    },
  });
  await page.evaluate(() => { window.trapNextRun = true; });
  await give(page, 5, '9');
  await statusSays(page, /^twist\.pov: .* 9 pieces\.$/, 20000);
  assert.equal(await page.evaluate(() => window.trapNextRun), false, 'no run trapped');
  const saved = await save(page);
  assert.ok(saved.bytes.equals(fileOf(['', '', '', '', '9', ''])));
  page.checks();
  await page.close();
});

// In the page before its scripts: each instance of the module counted in
// window.instantiations; while window.holdInstantiation, a new instance
// waits for window.releaseInstantiation(); each run throws window.throwNext
// ('trap' a trap, 'bug' an error of the page's own) once when it is set.
function slowAndTrapping() {
  window.instantiations = 0;
  let release = null;
  window.releaseInstantiation = () => release?.();
  const trapping = (instance) => ({
    exports: {
      ...instance.exports,
      korvelan_run: (...values) => {
        const kind = window.throwNext;
        window.throwNext = null;
        if (kind) {
          throw kind === 'trap' ? new WebAssembly.RuntimeError('unreachable') : new TypeError('a fault of the page');
        }
        return instance.exports.korvelan_run(...values);
      },
    },
  });
  const made = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...rest) => {
    window.instantiations += 1;
    if (window.holdInstantiation) {
      await new Promise((go) => { release = go; });
    }
    return trapping(await made.apply(WebAssembly, rest));
  };
}

test('one recovery at a time: runs wait for the new instance, and only a trap is out of memory', async (t) => {
  await t.test('an edit while a trapped run\'s new instance is being made', async () => {
    const page = await openPage({ beforeLoad: slowAndTrapping });
    await page.evaluate(() => { window.throwNext = 'trap'; window.holdInstantiation = true; });
    await give(page, 5, '9');
    await statusSays(page, /out of memory/);
    await give(page, 5, '8');
    await settled(page);
    await page.evaluate(() => { window.holdInstantiation = false; window.releaseInstantiation(); });
    await statusSays(page, /^twist\.pov: .* 8 pieces\.$/, 20000);
    assert.equal(await page.evaluate(() => window.instantiations), 2, 'more than one new instance');
    const saved = await save(page);
    assert.ok(saved.bytes.equals(fileOf(['', '', '', '', '8', ''])));
    page.checks();
    await page.close();
  });
  await t.test('an error of the page\'s own is no trap', async () => {
    const page = await openPage({ beforeLoad: slowAndTrapping });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.evaluate(() => { window.throwNext = 'bug'; });
    await give(page, 5, '9');
    await settled(page);
    assert.doesNotMatch(await text(page, '#file-status'), /out of memory/);
    assert.equal(await page.evaluate(() => window.instantiations), 1, 'a new instance after an error of the page');
    await page.close();
  });
});

test('without WebGL: no picture box, nothing to focus in its place, the note, and the file', async () => {
  const page = await openPage({
    beforeLoad: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind.startsWith('webgl') ? null : getContext.call(this, kind, ...rest);
      };
    },
  });
  assert.equal(await visible(page, '#view'), false, 'the canvas is shown');
  assert.equal(await visible(page, '#sketch'), false, 'the first picture is shown');
  assert.equal(await page.evaluate(() => document.getElementById('view').getBoundingClientRect().height), 0);
  assert.ok(await visible(page, '#picture-note'));
  assert.match(await text(page, '#picture-note'), /^No preview: .*WebGL/);
  // Tab from the top visits the questions and the button, never the canvas.
  await page.evaluate(() => document.activeElement?.blur());
  const stops = [];
  for (let i = 0; i < 9; i++) {
    await page.keyboard.press('Tab');
    stops.push(await page.evaluate(() => document.activeElement?.id ?? ''));
  }
  assert.ok(!stops.includes('view'), `the hidden canvas takes focus: ${stops}`);
  assert.ok(stops.includes('download'));
  const saved = await save(page);
  assert.ok(saved.bytes.equals(runProgram('\n\n\n\n\n\n').file));

  // The largest job's bytes, timed here where no drawing follows the run.
  const [size, hash] = readFileSync(join(goldenDir, 'largest.fnv'), 'utf8').trim().split(/\s+/);
  const started = Date.now();
  await giveAll(page, largest.input.split('\n'));
  const largestFile = await save(page);
  const savedMs = Date.now() - started;
  assert.equal(largestFile.name, 'largest.pov');
  assert.equal(largestFile.bytes.length, Number(size));
  assert.equal(fnv1a64(largestFile.bytes), hash);
  const { lastRun } = await page.evaluate(() => window.korvelanTimings);
  console.log(`# ${engine}: largest job in the page: run and bytes read back in ${lastRun.toFixed(0)} ms; ` +
              `six answers given and the file saved in ${savedMs} ms`);
  page.checks();
  await page.close();
});

test('opened as a file, the page says at once why it cannot run and how to serve it', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`file://${join(site, 'index.html')}`, { waitUntil: 'load' });
  const status = await text(page, '#file-status');
  assert.match(status, /cannot run from a file/);
  assert.match(status, /python3 -m http\.server/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('without JavaScript: a note that the page needs it and where the console program is', async () => {
  // A frame sandboxed without scripts shows the page as a browser without
  // JavaScript does.
  const page = await openPage();
  const shown = await page.evaluate(async () => {
    document.body.replaceChildren();
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-same-origin');
    frame.style.width = '1000px';
    frame.style.height = '700px';
    const loaded = new Promise((done) => frame.addEventListener('load', done));
    frame.src = '/';
    document.body.append(frame);
    await loaded;
    const inside = frame.contentDocument;
    return { text: inside.body.innerText, form: inside.getElementById('questions').getBoundingClientRect().height };
  });
  assert.match(shown.text, /This page needs JavaScript/);
  assert.match(shown.text, /console program korvelan/);
  assert.doesNotMatch(shown.text, /Loading the program/);
  assert.equal(shown.form, 0, 'the questions are shown without JavaScript');
  await page.close();
});

// Waits until the page's service worker is active (it controls the pages
// opened after it, not the one that registered it).
const workerActive = (page) => page.evaluate(async () => {
  const { active } = await navigator.serviceWorker.ready;
  if (active.state !== 'activated') {
    await new Promise((done) => active.addEventListener('statechange', () => active.state === 'activated' && done()));
  }
});

test('after one visit the page opens and saves without a network', () => withOwnServer(async ({ origin, serving }) => {
  const page = await openPage({ at: origin });
  await workerActive(page);
  serving.offline = true;
  await page.goto(`${origin}/?pieces=7&twists=2`);
  await ready(page, 30000);
  assert.deepEqual(await fieldValues(page), ['', '', '', '', '7', '2']);
  const saved = await save(page);
  assert.ok(saved.bytes.equals(fileOf(['', '', '', '', '7', '2'])));
  assert.ok((await canvasColours(page)).red > 0.03, 'no object offline');
  page.checks();
  await page.close();
}));

// The worker answers for the page's own files alone: whatever else is
// served beside the page, or below it, comes from the network as it is.
test('the worker never answers another address with the page', async (t) => {
  for (const folder of ['/', '/sub/']) {
    await t.test(`the site in ${folder}`, () => withOwnServer(async ({ origin, serving }) => {
      const page = await openPage({ at: origin, path: folder });
      await workerActive(page);
      // The module opened in a tab is a download (in Chromium; Firefox's
      // puppeteer never ends such a navigation).
      const targets = [`${folder}other.html`, `${folder}docs/`, `${folder}missing.html`, `${folder}sw.js`,
                       ...(chromium ? [`${folder}korvelan.wasm`] : []), `${folder}?pieces=7`, '/other.html'];
      for (const target of targets) {
        const asked = serving.served.length;
        // A file that is no page (the module) may be saved rather than shown.
        const response = await page.goto(`${origin}${target}`, { timeout: 15000 }).catch(() => null);
        const shownPage = await page.evaluate(() => document.getElementById('questions') !== null);
        assert.equal(shownPage, target === `${folder}?pieces=7`, `${target}: ${shownPage ? 'the page' : 'not the page'}`);
        if (besides[target]) {
          assert.equal(await text(page, '#beside'), `${target}, beside the page`);
        } else if (target.endsWith('missing.html')) {
          assert.equal(response?.status(), 404);
        } else if (target.endsWith('sw.js')) {
          assert.match(await text(page, 'body'), /^\/\/ The page's service worker/);
        }
        if (!shownPage && !target.endsWith('.wasm')) {
          assert.ok(serving.served.slice(asked).includes(target), `${target} was not asked of the server`);
        }
      }
      await page.close();
    }));
  }
});

// A new build's worker takes over once no page of the older build is open:
// until then an open page's files all come from its own build.
test('a new build replaces the cached page once the older one is closed, and never mixes with it', () => withOwnServer(async ({ origin, serving }) => {
  const page = await openPage({ at: origin, path: '/sub/' });
  await workerActive(page);
  const [first] = await page.evaluate(() => caches.keys());
  serving.rebuilt = true;
  // This visit still gets the cached page; the new build's worker installs and waits.
  await page.goto(`${origin}/sub/`);
  await ready(page, 30000);
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const waiting = () => registration.waiting !== null;
    if (!waiting()) {
      await new Promise((done) => {
        registration.addEventListener('updatefound', () => {
          registration.installing.addEventListener('statechange', () => waiting() && done());
        });
      });
    }
  });
  assert.equal(await text(page, 'h1'), 'korvelan');
  assert.match(await page.evaluate(async () => (await fetch('./')).text()), /<h1>korvelan<\/h1>/,
               'an open page of the older build got a file of the new one');
  await page.close();
  // A page beside the site, outside the worker's folder, sees it take over.
  const beside = await browser.newPage();
  await beside.goto(`${origin}/other.html`);
  await until(beside, async (old) => {
    const names = await caches.keys();
    return names.length === 1 && names[0] !== old;
  }, { timeout: 30000 }, first);
  await beside.close();
  serving.offline = true;
  const again = await openPage({ at: origin, path: '/sub/' });
  assert.equal(await text(again, 'h1'), 'korvelan, rebuilt');
  again.checks();
  await again.close();
}));

// What the page, its worker and its manifest ask for, at / and in /sub/
// (pages, icons, the files the worker caches), on a server of its own.
test('the site: what the page loads is in it, pre-compressed copies, installable', { skip: !chromium && 'once, in Chromium' }, () => withOwnServer(async ({ origin, serving }) => {
  for (const folder of ['/sub/', '/']) {
    const page = await openPage({ at: origin, path: folder });
    await workerActive(page);
    if (folder === '/') {
      const session = await page.createCDPSession();
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
    }
    page.checks();
    await page.close();
  }
  const files = new Set(readdirSync(site));
  for (const name of ['korvelan.wasm', 'sw.js', 'manifest.webmanifest', 'icon-192.png']) {
    assert.ok(serving.served.includes(`/sub/${name}`) && serving.served.includes(`/${name}`), `${name} was not asked for`);
  }
  for (const path of serving.served) {
    const inSite = path.replace(/^\/sub\//, '/');
    // (A browser asks for /favicon.ico for a page without an icon.)
    if (path !== '/favicon.ico') {
      assert.ok(inSite === '/' || files.has(inSite.slice(1)), `${path} is not in the site`);
    }
  }
  for (const name of ['index.html', 'korvelan.js', 'korvelan.wasm', 'style.css', 'sw.js']) {
    const bytes = readFileSync(join(site, name));
    assert.ok(gunzipSync(readFileSync(join(site, `${name}.gz`))).equals(bytes), `${name}.gz`);
    assert.ok(brotliDecompressSync(readFileSync(join(site, `${name}.br`))).equals(bytes), `${name}.br`);
  }
  const sizes = ['korvelan.js', 'korvelan.wasm'].map((name) =>
    `${name} ${readFileSync(join(site, name)).length} bytes (${readFileSync(join(site, `${name}.br`)).length} as .br)`);
  console.log(`# the site: ${sizes.join(', ')}`);
}));
