// The page in headless Chromium, served from a local server: its questions
// are the console's, its downloads are the console program's files byte for
// byte, a refusal shows the program's text beside its answer and blocks the
// download until mended, and the preview shows the object. Keeps a
// screenshot of the page beside the site (../screenshot.png).
//
//   node web/test/page_test.mjs SITE_DIR KORVELAN_PROGRAM GOLDEN_DIR
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';

import puppeteer from 'puppeteer-core';

import { fnv1a64, jobs, largest } from './jobs.mjs';

const [site, program, golden_dir] = process.argv.slice(2).map((path) => path && resolve(path));
if (!golden_dir) {
  console.error('usage: page_test.mjs SITE_DIR KORVELAN_PROGRAM GOLDEN_DIR');
  process.exit(2);
}
const screenshot = join(dirname(site), 'screenshot.png');

// --- the console program ------------------------------------------------------

// The console program on `input`, in a fresh folder: its console text and the file.
function run_program(input) {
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

// The message of the console program's error report.
const reported_message = (console_text) => /ERROR! \x07\n(.*)\n- Exiting program/s.exec(console_text)[1];

// --- the server, the browser and downloads ------------------------------------

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const served = [];
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://localhost').pathname;
  const file = join(site, path === '/' ? 'index.html' : path);
  served.push(path);
  try {
    const body = readFileSync(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});

const profile = mkdtempSync(join(tmpdir(), 'korvelan-chromium-'));
const downloads = mkdtempSync(join(tmpdir(), 'korvelan-downloads-'));
let browser;
let origin;
let finished_downloads;  // guid -> the name of the completed download

// Guards the whole run: a hung browser must not stall `make test`.
const watchdog = setTimeout(() => {
  console.error('page checks: out of time');
  process.exit(1);
}, 240000);

before(async () => {
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', `--user-data-dir=${profile}`],
  });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  finished_downloads = new Map();
  const suggested = new Map();
  session.on('Browser.downloadWillBegin', (event) => suggested.set(event.guid, event.suggestedFilename));
  session.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed') {
      finished_downloads.set(event.guid, suggested.get(event.guid));
    }
  });
});

after(async () => {
  clearTimeout(watchdog);
  await browser?.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(downloads, { recursive: true, force: true });
});

// Opens the page, every request of which must go to the local server; waits
// for its first run. `before_load` runs in the page before its scripts.
async function open_page(before_load) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 860 });
  const foreign = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(origin) && !request.url().startsWith('blob:')) {
      foreign.push(request.url());
    }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (before_load) {
    await page.evaluateOnNewDocument(before_load);
  }
  await page.goto(`${origin}/`);
  await page.waitForSelector('body[data-runs="1"]', { timeout: 60000 });
  page.checks = () => {
    assert.deepEqual(foreign, [], 'the page fetched from another site');
    assert.deepEqual(errors, [], 'errors in the page');
  };
  return page;
}

// Types the answers into the six fields (each replaces what was there) and
// waits for the page to run the program on them: the form is busy from a
// change until the run that follows it.
async function answer(page, answers) {
  for (let i = 0; i < 6; i++) {
    await page.focus(`#a${i + 1}`);
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.press('Backspace');
    if (answers[i]) {
      await page.keyboard.sendCharacter(answers[i]);
    }
  }
  await page.waitForSelector('#questions:not([aria-busy])', { timeout: 60000 });
}

// Presses the download button with the keyboard and returns the saved
// file's name and bytes.
async function download_with_keyboard(page) {
  const before = new Set(finished_downloads.keys());
  await page.focus('#download');
  await page.keyboard.press('Enter');
  const started = Date.now();
  for (;;) {
    const guid = [...finished_downloads.keys()].find((key) => !before.has(key));
    if (guid) {
      const name = finished_downloads.get(guid);
      const bytes = readFileSync(join(downloads, name));
      rmSync(join(downloads, name));
      return { name, bytes };
    }
    assert.ok(Date.now() - started < 30000, 'no download');
    await new Promise((wait) => setTimeout(wait, 50));
  }
}

// The share of the canvas's pixels that are the object's red, and of those
// that are the background, as drawn now.
function canvas_colours(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('view');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let red = 0;
    let background = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      if (r > 90 && r > 2.5 * g && r > 2.5 * b) red += 1;
      if (r > 235 && g > 235 && b > 225) background += 1;
    }
    const total = pixels.length / 4;
    return { red: red / total, background: background / total };
  });
}

// --- the checks -----------------------------------------------------------------

test('the default answers: the console\'s questions, its file, the object drawn', async () => {
  const started = Date.now();
  const page = await open_page();
  const opened_ms = Date.now() - started;
  const native = run_program('\n\n\n\n\n\n');

  // The questions as the console asks them, defaults included.
  const labels = await page.$$eval('label', (all) => all.map((label) => label.textContent.replace(/\s+/g, ' ').trim()));
  const banner_end = native.console.lastIndexOf('_\n') + 2;
  const prompts = native.console.slice(banner_end, native.console.indexOf('\n\nCreating'));
  assert.equal(labels.map((label) => `${label}: `).join(''), prompts);

  const saved = await download_with_keyboard(page);
  assert.equal(saved.name, 'twist.pov');
  assert.ok(saved.bytes.equals(native.file), 'the download differs from the program\'s file');

  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: screenshot });
  const colours = await canvas_colours(page);
  assert.ok(colours.red > 0.03, `the object covers only ${(100 * colours.red).toFixed(1)}% of the preview`);
  assert.ok(colours.background > 0.3, 'no background around the object');
  // The arrow keys turn the object.
  const before = await page.$eval('#view', (canvas) => canvas.toDataURL());
  await page.focus('#view');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.notEqual(await page.$eval('#view', (canvas) => canvas.toDataURL()), before, 'the keys do not turn the view');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  const times = await page.evaluate(() => window.korvelan_timings);
  console.log(`# after navigation start: script ${times.script_start_ms.toFixed(0)} ms, ` +
              `module ready ${times.module_ready_ms.toFixed(0)} ms, first preview ` +
              `${times.first_preview_ms.toFixed(0)} ms; page open and first run seen by the test ` +
              `after ${opened_ms} ms; screenshot ${screenshot}`);
  page.checks();
  await page.close();
});

test('table jobs give the console program\'s bytes', async (t) => {
  const page = await open_page();
  for (const name of ['NineOfTen', 'NegativeTwists', 'NegativeLength', 'NamesWithBlanks', 'NonAsciiNames']) {
    await t.test(name, async () => {
      const job = jobs.find((candidate) => candidate.name === name);
      const native = run_program(job.input);
      await answer(page, job.input.split('\n'));
      const saved = await download_with_keyboard(page);
      assert.equal(saved.name, job.input.split('\n')[0] || 'twist.pov');
      assert.ok(saved.bytes.equals(native.file), 'the download differs from the program\'s file');
    });
  }
  page.checks();
  await page.close();
});

test('a refusal shows the program\'s text beside its answer and blocks the download until mended', async () => {
  const page = await open_page();
  const input = '\n\n\n\n1e2\n\n';
  const message = reported_message(run_program(input).console);
  await answer(page, input.split('\n'));
  const shown = await page.$eval('#r5', (element) => ({ hidden: element.hidden, text: element.textContent }));
  assert.deepEqual(shown, { hidden: false, text: message });
  assert.equal(await page.$eval('#a5', (element) => element.getAttribute('aria-invalid')), 'true');
  assert.ok(await page.$eval('#download', (button) => button.disabled), 'the download is offered');
  assert.equal(await page.$eval('#file-status', (element) => element.textContent),
               'No file: the answer to \'Number of pieces for vrillet?\' is refused; mend it to download.');
  assert.ok(await page.$eval('#view', (canvas) => canvas.classList.contains('stale')), 'the preview is not marked stale');
  const others = await page.$$eval('.refusal', (all) => all.filter((element) => !element.hidden).length);
  assert.equal(others, 1, 'the refusal is shown beside more than one answer');
  // Pressing the button does nothing; mending the answer offers the file.
  const downloads_before = finished_downloads.size;
  await page.click('#download');
  await new Promise((wait) => setTimeout(wait, 500));
  assert.equal(finished_downloads.size, downloads_before, 'a refused job was downloaded');
  await answer(page, ['', '', '', '', '9', '']);
  assert.ok(await page.$eval('#r5', (element) => element.hidden));
  const saved = await download_with_keyboard(page);
  assert.ok(saved.bytes.equals(run_program('\n\n\n\n9\n\n').file));
  page.checks();
  await page.close();
});

test('without WebGL the page says why there is no preview and still gives the file', async () => {
  const page = await open_page(() => {
    const get_context = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind.startsWith('webgl') ? null : get_context.call(this, kind, ...rest);
    };
  });
  const note = await page.$eval('#no-preview', (element) => ({ hidden: element.hidden, text: element.textContent }));
  assert.equal(note.hidden, false);
  assert.match(note.text, /^No preview: .*WebGL/);
  assert.ok(await page.$eval('#view', (canvas) => canvas.hidden));
  const saved = await download_with_keyboard(page);
  assert.ok(saved.bytes.equals(run_program('\n\n\n\n\n\n').file));

  // The largest job's bytes, timed here where no drawing follows the run
  // (the software renderer of the test takes many seconds for its 32767 pieces).
  const [size, hash] = readFileSync(join(golden_dir, 'largest.fnv'), 'utf8').trim().split(/\s+/);
  const started = Date.now();
  await answer(page, largest.input.split('\n'));
  const shown_ms = Date.now() - started;
  const largest_file = await download_with_keyboard(page);
  assert.equal(largest_file.name, 'largest.pov');
  assert.equal(largest_file.bytes.length, Number(size));
  assert.equal(fnv1a64(largest_file.bytes), hash);
  const { last_run_ms } = await page.evaluate(() => window.korvelan_timings);
  console.log(`# largest job in the page: run and bytes read back in ${last_run_ms.toFixed(0)} ms; ` +
              `six answers typed and the file offered in ${shown_ms} ms`);
  page.checks();
  await page.close();
});

test('everything the page loads is in the site', () => {
  const files = new Set(readdirSync(site).map((name) => `/${name}`));
  assert.ok(served.length > 0);
  for (const path of served) {
    assert.ok(path === '/' || files.has(path), `${path} is not in the site`);
  }
});
