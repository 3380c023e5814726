// Figures of the page, printed by its checks and never asserted: the time
// from opening the page to the first picture of the object, and the time
// from answering 32,767 pieces to their picture.
//
// First picture, Chromium: the browser's own screencast gives each frame it
// shows and its time; the first picture is the first frame with the
// object's red in it. Firefox has no screencast over WebDriver BiDi: there
// the first picture's time is the start of the first frame after the page
// put its first picture (the sketch drawn while the 3D view starts) in.
// 32,767 pieces, both engines: each draw into the 3D view's canvas is
// followed by a one-pixel read, which waits until the drawing is done,
// and that moment is the picture's time (a screencast frame is stamped when
// the browser begins it; one held up while the software renderer draws
// arrives seconds later with an early stamp).
//
//   node web/test/timing.mjs URL [chromium|firefox]   prints the figures of a served page
//   node web/test/timing.mjs compare ROUNDS URL...     the first picture of each page in fresh
//                                                      Chromium browsers, the pages in turn in
//                                                      each round (a fresh browser's own first
//                                                      frame varies so much that pages compare
//                                                      only side by side)
//   node web/test/timing.mjs close-up URL [chromium|firefox]   the largest job's picture close up

import { inflateSync } from 'node:zlib';

import puppeteer from 'puppeteer-core';

const marks = () => ({ origin: performance.timeOrigin });

// In the page before its scripts: the end of every instanced draw or copy
// into the canvas (draws into the page's own framebuffers end with one).
export function markDrawsDone() {
  window.korvelanDrawsDone = [];
  const pixel = new Uint8Array(4);
  for (const name of ['drawArraysInstanced', 'drawElementsInstanced', 'blitFramebuffer']) {
    const draw = WebGL2RenderingContext.prototype[name];
    WebGL2RenderingContext.prototype[name] = function (...rest) {
      draw.apply(this, rest);
      if (this.getParameter(this.DRAW_FRAMEBUFFER_BINDING) !== null) {
        return;
      }
      this.readPixels(0, 0, 1, 1, this.RGBA, this.UNSIGNED_BYTE, pixel);
      window.korvelanDrawsDone.push(performance.now());
    };
  }
}

export const launchOptions = {
  chromium: (profile) => ({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', ...(profile ? [`--user-data-dir=${profile}`] : [])],
  }),
  // Headless Firefox has no WebGL here; on an X display (Xvfb) it has WebGL 2.
  firefox: (profile) => ({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: false,
    ...(profile ? { userDataDir: profile } : {}),
    extraPrefsFirefox: { 'browser.download.folderList': 2, 'webgl.force-enabled': true },
  }),
};

// The share of a PNG image's pixels that are the object's red.
export function redShare(png) {
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[png[25]];
  if (png[24] !== 8 || !channels || png[28] !== 0) {
    throw new Error('a PNG other than 8-bit RGB or RGBA without interlace');
  }
  const chunks = [];
  for (let at = 8; at < png.length; at += 12 + png.readUInt32BE(at)) {
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') {
      chunks.push(png.subarray(at + 8, at + 8 + png.readUInt32BE(at)));
    }
  }
  const packed = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  let previous = new Uint8Array(stride);
  let red = 0;
  for (let y = 0; y < height; y++) {
    const filter = packed[y * (stride + 1)];
    const row = Uint8Array.from(packed.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? row[x - channels] : 0;
      const up = previous[x];
      const corner = x >= channels ? previous[x - channels] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      row[x] += [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
    }
    for (let x = 0; x < stride; x += channels) {
      const [r, g, b] = [row[x], row[x + 1], row[x + 2]];
      if (r > 90 && r > 2.5 * g && r > 2.5 * b) red += 1;
    }
    previous = row;
  }
  return red / (width * height);
}

// Collects the screencast's frames of a Chromium page: when each was shown
// (epoch ms) and the share of it that is the object's red.
async function screencast(page) {
  const session = await page.createCDPSession();
  const frames = [];
  session.on('Page.screencastFrame', (frame) => {
    frames.push({ time: frame.metadata.timestamp * 1000, red: redShare(Buffer.from(frame.data, 'base64')) });
    session.send('Page.screencastFrameAck', { sessionId: frame.sessionId }).catch(() => {});
  });
  await session.send('Page.startScreencast', { format: 'png', maxWidth: 200, maxHeight: 125 });
  return {
    // The time of the first frame shown after `at` (epoch ms) whose red
    // share passes `enough`.
    async frameShowing(enough, at = 0) {
      const started = Date.now();
      for (;;) {
        const frame = frames.find((candidate) => candidate.time >= at && enough(candidate.red));
        if (frame !== undefined) {
          return frame;
        }
        if (Date.now() - started > 60000) {
          throw new Error('no screencast frame shows the picture');
        }
        await new Promise((wait) => setTimeout(wait, 20));
      }
    },
    stop: () => session.send('Page.stopScreencast').then(() => session.detach()),
  };
}

async function waitFor(page, test, ...values) {
  await page.waitForFunction(test, { timeout: 60000, polling: 10 }, ...values);
}

// Ms from navigation to the first picture, in a new page of `browser`.
export async function firstPicture(browser, engine, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  try {
    if (engine === 'chromium') {
      const frames = await screencast(page);
      await page.goto(url);
      const { origin } = await page.evaluate(marks);
      const frame = await frames.frameShowing((red) => red > 0.01);
      await frames.stop();
      return frame.time - origin;
    }
    await page.goto(url);
    await waitFor(page, () => window.korvelanTimings?.firstPicture);
    return page.evaluate(() => window.korvelanTimings.firstPicture);
  } finally {
    await page.close();
  }
}

// Gives `count` as the number of pieces, as if typed; returns when (epoch ms).
function answerPieces(page, count) {
  return page.evaluate((value) => {
    const field = document.getElementById('a5');
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    return performance.timeOrigin + performance.now();
  }, String(count));
}

// Ms from answering 32,767 pieces (the largest job) to their picture, in a
// page opened on `url` once it shows its first picture.
export async function largestDraw(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  try {
    await page.evaluateOnNewDocument(markDrawsDone);
    await page.goto(url);
    await waitFor(page, () => window.korvelanDrawsDone?.length > 0);
    const drawn = await page.evaluate(() => window.korvelanDrawsDone.length);
    const answered = await answerPieces(page, 32767);
    await waitFor(page, (before) => window.korvelanDrawsDone.length > before, drawn);
    return page.evaluate((before, at) => performance.timeOrigin + window.korvelanDrawsDone[before] - at,
                         drawn, answered);
  } finally {
    await page.close();
  }
}

// Ms from the last of `presses` presses of + on the 3D view of the largest
// job (32,767 pieces, thousands of them over each pixel close up) to its
// whole picture, in a page opened on `url`.
export async function closeUpDraw(browser, url, presses = 6) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  try {
    await page.evaluateOnNewDocument(markDrawsDone);
    await page.goto(`${url}?file=largest.pov&pieces=32767`);
    await waitFor(page, () => document.getElementById('view')?.dataset.picture === 'whole');
    await page.evaluate(() => document.getElementById('view').focus());
    let pressed = 0;
    for (let press = 0; press < presses; press++) {
      const drawn = await page.evaluate(() => window.korvelanDrawsDone.length);
      await page.keyboard.press('+');
      pressed = await page.evaluate(() => performance.now());
      await waitFor(page, (before) => window.korvelanDrawsDone.length > before, drawn);
    }
    await waitFor(page, () => document.getElementById('view').dataset.picture === 'whole');
    return page.evaluate((at) => window.korvelanDrawsDone.at(-1) - at, pressed);
  } finally {
    await page.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const shown = (values) => `median ${median(values).toFixed(0)} ms of ${values.map((v) => v.toFixed(0)).join(', ')}`;

// Prints the figures for the page at `url`: first picture in a warm browser
// (5 new pages) and in 5 fresh browsers, the largest draw, and its picture
// close up.
export async function printFigures(engine, url, log = console.log) {
  const warm = [];
  const fresh = [];
  const browser = await puppeteer.launch(launchOptions[engine]());
  try {
    await firstPicture(browser, engine, url);  // the browser's own start-up, not counted
    for (let i = 0; i < 5; i++) {
      warm.push(await firstPicture(browser, engine, url));
    }
    const largest = await largestDraw(browser, url);
    const closeUp = await closeUpDraw(browser, url);
    log(`# ${engine}: first picture, warm browser: ${shown(warm)}`);
    log(`# ${engine}: 32767 pieces drawn ${largest.toFixed(0)} ms after the answer`);
    log(`# ${engine}: 32767 pieces close up (6 presses of +): whole ${closeUp.toFixed(0)} ms after the last press`);
  } finally {
    await browser.close();
  }
  for (let i = 0; i < 5; i++) {
    const freshBrowser = await puppeteer.launch(launchOptions[engine]());
    try {
      fresh.push(await firstPicture(freshBrowser, engine, url));
    } finally {
      await freshBrowser.close();
    }
  }
  log(`# ${engine}: first picture, fresh browser: ${shown(fresh)}`);
}

// Prints, for each of `urls`, the median and every figure of its first
// picture in `rounds` fresh Chromium browsers.
export async function compareFresh(rounds, urls, log = console.log) {
  const figures = urls.map(() => []);
  for (let round = 0; round < rounds; round++) {
    for (const [i, url] of urls.entries()) {
      const browser = await puppeteer.launch(launchOptions.chromium());
      try {
        figures[i].push(await firstPicture(browser, 'chromium', url));
      } finally {
        await browser.close();
      }
    }
  }
  urls.forEach((url, i) => log(`# chromium: first picture, fresh browser, ${url}: ${shown(figures[i])}`));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  if (process.argv[2] === 'compare') {
    await compareFresh(Number(process.argv[3]), process.argv.slice(4));
  } else if (process.argv[2] === 'close-up') {
    const browser = await puppeteer.launch(launchOptions[process.argv[4] ?? 'chromium']());
    try {
      console.log(`# close up: whole ${(await closeUpDraw(browser, process.argv[3])).toFixed(0)} ms after the last press`);
    } finally {
      await browser.close();
    }
  } else {
    await printFigures(process.argv[3] ?? 'chromium', process.argv[2]);
  }
}
