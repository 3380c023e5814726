// The page's 3D view in a browser (headless Chromium, or Firefox on an X
// display), served from a local server: it draws fewer pieces only where
// they lie closer together than a pixel, and then the picture of every
// piece; it answers each key on the largest object within a second, and
// its picture drawn in parts is the one drawn at once; the first picture,
// drawn before the view starts, is the object the view then draws; a lost
// WebGL context comes back with the object. The checks of the view's
// arithmetic run once, in Chromium; Firefox adds its own drawing of the
// page's first picture and its own lost context.
//
//   node web/test/view_test.mjs SITE_DIR [chromium|firefox]
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { after, before, test } from 'node:test';

import {
  canvasColours, canvasPixels, focus, openPage as openSitePage, startSite, text, until, visible, watchdog as startWatchdog,
} from './browser.mjs';
import { launchOptions, markDrawsDone } from './timing.mjs';

const site = process.argv[2] && resolve(process.argv[2]);
const engine = process.argv[3] ?? 'chromium';
if (!site || !launchOptions[engine]) {
  console.error('usage: view_test.mjs SITE_DIR [chromium|firefox]');
  process.exit(2);
}

const chromium = engine === 'chromium';
let running;  // the local server and the browser
const watchdog = startWatchdog(`view checks in ${engine}`, 420000);

before(async () => {
  running = await startSite(site, engine);
});

after(async () => {
  clearTimeout(watchdog);
  await running?.close();
});

// Opens the page (at `path`); waits until it has run the program once.
// `beforeLoad` runs in the page before its scripts.
const openPage = (options) => openSitePage(running.browser, running.origin, options);

// The window of the checks that compare the pictures drawn in parts with
// those of every piece drawn at once, pixel by pixel: a desktop's layout
// with a canvas of 432 x 388 pixels, a third of a 1280 x 800 window's (the
// software renderer's time goes with the pixels each piece covers).
const comparing = { width: 900, height: 500 };

// In the page before its scripts: the number of pieces drawn into each
// picture (the instanced draws after each clearing of the canvas), in
// window.korvelanPiecesDrawn.
function countPiecesDrawn() {
  window.korvelanPiecesDrawn = [];
  const { clear, drawElementsInstanced } = WebGL2RenderingContext.prototype;
  WebGL2RenderingContext.prototype.clear = function (...rest) {
    window.korvelanPiecesDrawn.push(0);
    return clear.apply(this, rest);
  };
  WebGL2RenderingContext.prototype.drawElementsInstanced = function (...rest) {
    window.korvelanPiecesDrawn[window.korvelanPiecesDrawn.length - 1] += rest[4];
    return drawElementsInstanced.apply(this, rest);
  };
}

// In the page before its scripts: the 3D view and the first picture draw
// every piece whatever the view.
function askEveryPiece() {
  window.korvelanViewChecks = { everyPiece: true };
}

// In the page before its scripts: the 3D view draws every piece of each
// picture in one draw, none left out.
function askReference() {
  window.korvelanViewChecks = { reference: true };
}

// Waits until the 3D view's picture is drawn whole.
const wholePicture = (page) => until(page, () => document.getElementById('view').dataset.picture === 'whole', { timeout: 180000 });

// The pieces in the 3D view's picture once it is drawn whole.
async function piecesDrawn(page) {
  await wholePicture(page);
  return page.evaluate(() => window.korvelanPiecesDrawn.at(-1));
}

// Presses `key` (+ or -) `times` on the 3D view and waits for the whole picture.
async function zoom(page, key, times) {
  await page.evaluate((key, times) => {
    for (let i = 0; i < times; i++) {
      document.getElementById('view').dispatchEvent(new KeyboardEvent('keydown', { key }));
    }
  }, key, times);
  await wholePicture(page);
}

// The number of pixels of two same-sized RGBA pictures that differ by more
// than `levels` in a colour channel.
function pixelsDiffering(a, b, levels) {
  let count = 0;
  for (let i = 0; i < a.length; i += 4) {
    if ([0, 1, 2].some((c) => Math.abs(a[i + c] - b[i + c]) > levels)) {
      count += 1;
    }
  }
  return count;
}

test('pieces a pixel or more apart on the screen are all drawn', { skip: !chromium && 'once, in Chromium: the same arithmetic in both' }, async (t) => {
  const cases = [
    { name: 'the defaults', path: '/' },
    // 0.1 pixel apart along the object, turned 3 pixels from one to the next.
    { name: '5000 pieces in 20 twists', path: '/?pieces=5000&twists=20' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openPage({ path: c.path, beforeLoad: countPiecesDrawn });
      const pieces = await piecesInFile(page);
      assert.equal(await piecesDrawn(page), pieces);
      await zoom(page, '-', 2);
      assert.equal(await piecesDrawn(page), pieces);
      page.checks();
      await page.close();
    });
  }
});

// Only the checks can ask for every piece: an address cannot make the tab
// draw all 32,767 pieces of the largest job in every view.
test('an address asks for no more pieces than the view needs', { skip: !chromium && 'once, in Chromium: the same arithmetic in both' }, async () => {
  const page = await openPage({ path: '/?file=largest.pov&pieces=32767&every-piece', beforeLoad: countPiecesDrawn });
  assert.ok(await piecesDrawn(page) < 32767, 'every piece drawn for the address');
  page.checks();
  await page.close();
});

// In the page before its scripts: the fragment shader gets a word that no
// GLSL compiler knows.
function breakFragmentShader() {
  const shaderSource = WebGL2RenderingContext.prototype.shaderSource;
  WebGL2RenderingContext.prototype.shaderSource = function (shader, source) {
    const broken = source.includes('gl_FragDepth') ? source.replace('discard;', 'discard; korvelanUnknownWord;') : source;
    return shaderSource.call(this, shader, broken);
  };
}

test('a shader that does not build: the compiler\'s words in the picture\'s place, and the file', async () => {
  const page = await openPage({ beforeLoad: breakFragmentShader });
  assert.equal(await visible(page, '#view'), false, 'the canvas is shown');
  const note = await text(page, '#picture-note');
  assert.match(note, /^No preview: the 3D view's shader did not build: fragment shader: .*korvelanUnknownWord/s);
  assert.match(await text(page, '#file-status'), /^twist\.pov: /);
  page.checks();
  await page.close();
});

// In the page before its scripts: the time of each key pressed on the 3D
// view, in window.korvelanKeys.
function noteKeys() {
  window.korvelanKeys = [];
  addEventListener('keydown', () => window.korvelanKeys.push(performance.now()), true);
}

// Zoomed in on the largest job, the pieces lie more than half a pixel apart
// and every one of them covers much of the picture: each press of + must
// still be answered by a picture within a second, in software GL.
test('each press of + on the largest job is answered within a second', { skip: !chromium && 'in Chromium\'s software GL' }, async () => {
  const page = await openPage({ path: '/?file=largest.pov&pieces=32767', beforeLoad: [markDrawsDone, noteKeys] });
  await until(page, () => window.korvelanDrawsDone.length > 0, { timeout: 60000 });
  await focus(page, '#view');
  const answered = [];
  for (let press = 0; press < 6; press++) {
    await page.keyboard.press('+');
    answered.push(await until(page, () => {
      const key = window.korvelanKeys.at(-1);
      const drawn = window.korvelanDrawsDone.find((time) => time > key);
      return drawn !== undefined && drawn - key;
    }, { timeout: 120000 }));
  }
  console.log(`# ${engine}: 32767 pieces, ms from each press of + to the next picture: ${answered.map((ms) => ms.toFixed(0)).join(', ')}`);
  assert.ok(answered.every((ms) => ms < 1000), `presses of + answered after ${answered.map((ms) => ms.toFixed(0)).join(', ')} ms`);
  page.checks();
  await page.close();
});

// The largest job's 32,767 pieces lie thousandths of a pixel apart: the
// preview draws every k-th of them (and the last), with k such that drawn
// neighbours lie within half a pixel of each other on the screen, so every
// piece left out lies within a quarter pixel of a drawn one. Compared with
// the picture of every piece, the same pixels are object and background
// but for pixels whose centre lies within that quarter pixel of an outline,
// and every other pixel shows the surface of a piece less than a pixel
// from the one it shows with every piece, whose shade differs by a few
// levels (measured: at most 16 but in a few dozen pixels along the
// outlines). A pixel differs when a channel differs by more than 16
// levels; at most one in a thousand may (167 of the 167,616 pixels of
// `comparing`'s canvas; measured: 53 in the first view, 84 zoomed out):
// a k four times too large already gives 278 such pixels, sixteen times
// too large 2,729 (in a 1280 x 800 window, 186 and about 3,500 of 558,656,
// where the one in a thousand let a k four times too large pass).
// The pieces of the file the page shows.
const piecesInFile = async (page) =>
  Number(/, (\d+) pieces\.$/.exec(await text(page, '#file-status'))[1]);

// The pieces drawn and the pixels of each of `views` (each a name and the
// key to press and how often, or null), in a page opened on `path`.
async function pictures(path, views, beforeLoad = []) {
  const page = await openPage({ path, viewport: comparing, beforeLoad: [countPiecesDrawn, beforeLoad].flat() });
  const shown = [];
  const pieces = await piecesInFile(page);
  for (const [, presses] of views) {
    if (presses) {
      await zoom(page, ...presses);
    }
    shown.push({ pieces, drawn: await piecesDrawn(page), pixels: await canvasPixels(page) });
  }
  page.checks();
  await page.close();
  return shown;
}

// The pictures of `views` at `path` against those of every piece drawn at
// once: at most one pixel in a thousand differs by more than 16 levels.
// Returns the pieces of the file, and those drawn in each view.
async function againstEveryPiece(path, views) {
  const fewer = await pictures(path, views);
  const every = await pictures(path, views, askReference);
  return views.map(([view], i) => {
    const { pieces, drawn, pixels } = fewer[i];
    assert.equal(every[i].drawn, pieces);
    assert.equal(pixels.length, every[i].pixels.length);
    const differing = pixelsDiffering(pixels, every[i].pixels, 16);
    const total = pixels.length / 4;
    assert.ok(differing <= total / 1000, `${differing} of ${total} pixels differ in ${view}`);
    console.log(`# ${engine}: ${pieces} pieces, ${view}: ${drawn} drawn; ` +
                `${differing} of ${total} pixels differ from the picture of every piece`);
    return { pieces, drawn };
  });
}

// The largest job's pictures are drawn in parts over several frames: the
// whole picture is the one drawn at once.
test('the largest job drawn from fewer pieces, in parts, is the picture of every piece drawn at once', { skip: !chromium && 'once, in Chromium: the same arithmetic in both' }, async () => {
  const views = [['the first view', null], ['zoomed out', ['-', 4]]];
  const [first, out] = await againstEveryPiece('/?file=largest.pov&pieces=32767', views);
  assert.equal(first.pieces, 32767);
  assert.ok(first.drawn < 32767, 'every piece drawn in the first view');
  // Zoomed out, pieces lie closer together on the screen: fewer are drawn.
  assert.ok(out.drawn < first.drawn, 'as many pieces drawn zoomed out as in the first view');
});

// Close up, every piece is drawn (k = 1) but those wholly outside the
// picture, in parts: the picture is that of every piece drawn at once.
test('close up, the pieces in the picture drawn in parts are the picture of every piece', { skip: !chromium && 'once, in Chromium: the same arithmetic in both' }, async () => {
  const [close] = await againstEveryPiece('/?pieces=5000&twists=20', [['close up', ['+', 10]]]);
  assert.ok(close.drawn < close.pieces, 'no piece left out of the picture close up');
});

// In the page before its scripts: what the first picture holds when the 3D
// view asks for its context (the pieces drawn, and whether it is shown).
function noteSketchAtWebGL() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    if (kind === 'webgl2' && window.korvelanSketchAtWebGL === undefined) {
      const sketch = document.getElementById('sketch');
      window.korvelanSketchAtWebGL = { pieces: sketch.querySelectorAll('circle').length, shown: sketch.checkVisibility() };
    }
    return getContext.call(this, kind, ...rest);
  };
}

// The pixels of the object (a shade of its red, lit or dark) in the sketch
// (drawn onto a canvas of the 3D view's size) or the 3D view, and those in
// one of them only. The sketch is the page's, or the one of `markup`.
async function sketchAgainstView(page, markup = null) {
  await wholePicture(page);
  const drawn = await canvasPixels(page);
  const sketched = await canvasPixels(page, markup ?? await page.evaluate(() => document.getElementById('sketch').outerHTML));
  // An edge pixel of the sketch is the more covered the more opaque.
  const object = (pixels, at) => pixels[at + 3] >= 128 && pixels[at] - pixels[at + 1] > 40 && pixels[at] - pixels[at + 2] > 40;
  let either = 0;
  let one = 0;
  for (let at = 0; at < drawn.length; at += 4) {
    const [inDrawn, inSketch] = [object(drawn, at), object(sketched, at)];
    either += inDrawn || inSketch ? 1 : 0;
    one += inDrawn !== inSketch ? 1 : 0;
  }
  return { either, one };
}

// The pieces of 32,767 lie thousandths of a pixel apart: both pictures
// draw the same every k-th of them, as the page draws them (asking both
// for every piece only made the software renderer draw 32,767 pieces and
// the SVG rasterizer 32,767 shaded outlines, the same outlines to within
// their edge pixels: 889 of 70,689 pixels in one picture only, against 762
// of 70,552 with every k-th piece).
test('the first picture, drawn before the 3D view starts, is the object the view then draws', { skip: !chromium && 'once, in Chromium: the same arithmetic in both' }, async (t) => {
  for (const [name, path, every] of [['the default answers', '/', true], ['12 pieces, 3 twists', '/?length=40&pieces=12&twists=3', true],
                                     ['32767 pieces, every k-th drawn in both', '/?pieces=32767', false]]) {
    await t.test(name, async () => {
      const page = await openPage({ path, beforeLoad: [...(every ? [askEveryPiece] : []), countPiecesDrawn, noteSketchAtWebGL] });
      const atWebGL = await page.evaluate(() => window.korvelanSketchAtWebGL);
      assert.ok(atWebGL.shown, 'no first picture shown when the 3D view starts');
      assert.ok(atWebGL.pieces > 0, 'the first picture holds no piece');
      assert.equal(await visible(page, '#sketch'), false, 'the first picture stays over the 3D view');
      if (!every) {
        assert.ok(atWebGL.pieces < 32767, 'the first picture drew every piece');
        assert.equal(await piecesDrawn(page), atWebGL.pieces, 'the pictures drew different pieces');
      }
      // The first view, not turned: the outlines agree to within their edge pixels.
      const { either, one } = await sketchAgainstView(page);
      assert.ok(either > 0.03 * (await page.evaluate(() => {
        const view = document.getElementById('view');
        return view.width * view.height;
      })));
      console.log(`# ${engine}: first picture, ${name}: ${one} of ${either} pixels of the object in it or the 3D view only`);
      assert.ok(one < 0.025 * either, `${one} of ${either} pixels of the object are in one picture only`);
      page.checks();
      await page.close();
    });
  }
});

// In the page before its scripts: its sketch when the page has been read,
// before any of its modules has run.
function noteSketchAtParse() {
  document.addEventListener('readystatechange', () => {
    if (document.readyState === 'interactive') {
      const sketch = document.getElementById('sketch');
      window.korvelanSketchAtParse = { pieces: sketch.querySelectorAll('circle').length, markup: sketch.outerHTML };
    }
  });
}

test('the page itself holds the default answers\' picture, and only at an address without answers', async () => {
  const page = await openPage({ beforeLoad: noteSketchAtParse });
  const { pieces, markup } = await page.evaluate(() => window.korvelanSketchAtParse);
  assert.ok(pieces > 0, 'the page holds no picture before its scripts run');
  const { either, one } = await sketchAgainstView(page, markup);
  console.log(`# ${engine}: the page's own picture: ${one} of ${either} pixels of the object in it or the 3D view only`);
  assert.ok(either > 0 && one < 0.025 * either, `${one} of ${either} pixels of the object are in one picture only`);
  page.checks();
  await page.close();

  const answered = await openPage({ path: '/?pieces=7&twists=2', beforeLoad: noteSketchAtParse });
  assert.equal((await answered.evaluate(() => window.korvelanSketchAtParse)).pieces, 0,
               'the default answers\' picture shown for other answers');
  answered.checks();
  await answered.close();
});

test('a lost WebGL context comes back with the object', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    window.lose = document.getElementById('view').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.lose.loseContext();
  });
  await until(page, () => document.getElementById('view').getContext('webgl2').isContextLost());
  const drawn = await page.evaluate(() => window.korvelanTimings.latestPicture);
  await page.evaluate(() => window.lose.restoreContext());
  await until(page, (before) => window.korvelanTimings.latestPicture > before, { timeout: 20000 }, drawn);
  await wholePicture(page);
  assert.ok((await canvasColours(page)).red > 0.03, 'the object is not drawn again');
  page.checks();
  await page.close();
});

