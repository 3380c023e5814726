// What the page's browser checks share: the site served from a local
// server, a browser on it (headless Chromium, or Firefox on an X display),
// pages opened on it, and the 3D view's pixels read back.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';

import puppeteer from 'puppeteer-core';

import { launchOptions } from './timing.mjs';

export const desktop = { width: 1280, height: 800 };

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

// Serves the folder `site` on 127.0.0.1, at / and in /sub/. `serving` may
// change what the server does: `serving.pages` maps paths to pages of their
// own (pages beside the site); while `serving.offline`, every request fails
// as without a network; `serving.change(path, body)` may give another body
// for a path; every path asked for is added to `serving.served`. Returns the
// server's origin (an origin of its own: a service worker, its caches and
// whatever else a browser keeps per origin are this server's alone) and
// `close()`.
export async function serveSite(site, serving = {}) {
  serving.served ??= [];
  const server = createServer((request, response) => {
    if (serving.offline) {
      request.socket.destroy();
      return;
    }
    const path = new URL(request.url, 'http://localhost').pathname;
    serving.served.push(path);
    if (serving.pages?.[path] !== undefined) {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(serving.pages[path]);
      return;
    }
    // The site is served at / and, the same, in the folder /sub/.
    const inSite = path.startsWith('/sub/') ? path.slice('/sub'.length) : path;
    const file = join(site, inSite === '/' ? 'index.html' : inSite);
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(serving.change?.(path, body) ?? body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close() {
      server.closeAllConnections();
      server.close();
    },
  };
}

// Serves `site` as serveSite does, with `serving`, and starts `engine`
// (chromium or firefox) with a profile of its own. Returns the server's
// origin, the browser, and `close()`, which ends both.
export async function startSite(site, engine, serving = {}) {
  const server = await serveSite(site, serving);
  const profile = mkdtempSync(join(tmpdir(), `korvelan-${engine}-`));
  const options = launchOptions[engine](profile);
  // What the checks' browsers leave out, as each page of a check costs CPU
  // and the checks share the machine's cores with each other: Chromium
  // composites its pages in software, as on a machine without a GPU, rather
  // than through SwiftShader's emulated GPU (the 3D view is still WebGL in
  // SwiftShader): a page opened costs a third less. Firefox keeps its pages
  // in one content process, and its network, media and extensions in its
  // own, rather than a process started for each: a fifth less in all.
  if (engine === 'chromium') {
    options.args.push('--disable-gpu-compositing');
  } else {
    Object.assign(options.extraPrefsFirefox, {
      'fission.autostart': false, 'dom.ipc.processCount': 1, 'dom.ipc.processPrelaunch.enabled': false,
      'browser.tabs.remote.separatePrivilegedContentProcess': false, 'extensions.webextensions.remote': false,
      'network.process.enabled': false, 'media.rdd-process.enabled': false,
    });
  }
  const browser = await puppeteer.launch(options);
  return {
    origin: server.origin,
    browser,
    async close() {
      await browser.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Ends the process when the checks take longer than `ms`: a hung browser
// must not stall `make test`. Returns the timer, to be cleared at the end.
export function watchdog(what, ms) {
  return setTimeout(() => {
    console.error(`${what}: out of time`);
    process.exit(1);
  }, ms);
}

// Waits until the page shown has run the program once.
export const ready = (page, timeout = 60000) => until(page, () => document.body?.hasAttribute('data-ready'), { timeout });

// Opens the page of `origin` at `path`, with `viewport`, in `browser`;
// every request must go to that origin. Each of `beforeLoad` (a function
// or [function, ...its arguments], or a list of these) runs in the page
// before its scripts. Waits until the page has run the program once. The page's `checks()` asserts that it
// fetched nothing from elsewhere and threw no error.
export async function openPage(browser, origin, { path = '/', viewport = desktop, beforeLoad = [] } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const foreign = [];
  page.on('request', (request) => {
    if (![origin, 'blob:', 'data:'].some((start) => request.url().startsWith(start))) {
      foreign.push(request.url());
    }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  for (const script of [beforeLoad].flat()) {
    await page.evaluateOnNewDocument(...[script].flat());
  }
  await page.goto(`${origin}${path}`);
  await ready(page);
  page.checks = () => {
    assert.deepEqual(foreign, [], 'the page fetched from another site');
    assert.deepEqual(errors, [], 'errors in the page');
  };
  return page;
}

// The RGBA pixels of the 3D view's canvas once the drawing asked for is
// done, or of the SVG `markup` drawn at the canvas's size.
export async function canvasPixels(page, markup = null) {
  const data = await page.evaluate(async (markup) => {
    await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
    const canvas = document.getElementById('view');
    let source = canvas;
    if (markup) {
      const holder = document.createElement('div');
      holder.innerHTML = markup;
      const svg = holder.firstElementChild;
      svg.setAttribute('width', canvas.width);
      svg.setAttribute('height', canvas.height);
      source = new Image();
      source.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(new XMLSerializer().serializeToString(svg))}`;
      await source.decode();
    }
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(source, 0, 0, copy.width, copy.height);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let text = '';
    for (let at = 0; at < pixels.length; at += 0x8000) {
      text += String.fromCharCode(...pixels.subarray(at, at + 0x8000));
    }
    return btoa(text);
  }, markup);
  return Buffer.from(data, 'base64');
}

// The share of the canvas's pixels that are the object's red, and of those
// that are the background, as drawn now.
export async function canvasColours(page) {
  const pixels = await canvasPixels(page);
  let red = 0;
  let background = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    const [r, g, b] = pixels.subarray(i, i + 3);
    if (r > 90 && r > 2.5 * g && r > 2.5 * b) red += 1;
    if (r > 235 && g > 235 && b > 225) background += 1;
  }
  const total = pixels.length / 4;
  return { red: red / total, background: background / total };
}

// What the checks ask of a page, each in one call into it: puppeteer's
// element handles (page.$eval, page.focus, waitForSelector, waitForFunction)
// take several calls each, some 50 to 200 ms in Firefox, where one call
// takes 3.

// What `test(...args)`, run in `page`, gives once it is true: tried at once,
// then every 10 ms, for up to `timeout` ms.
export function until(page, test, { timeout = 60000 } = {}, ...args) {
  return page.evaluate(`(async () => {
    const test = (${test});
    const end = performance.now() + ${timeout};
    for (;;) {
      const value = await test(...${JSON.stringify(args)});
      if (value) {
        return value;
      }
      if (performance.now() > end) {
        throw new Error(${JSON.stringify(`waited ${timeout} ms for: ${test}`)});
      }
      await new Promise((next) => setTimeout(next, 10));
    }
  })()`);
}

export const text = (page, selector) => page.evaluate((s) => document.querySelector(s).textContent, selector);

export const visible = (page, selector) => page.evaluate((s) => document.querySelector(s).checkVisibility(), selector);

export const focus = (page, selector) => page.evaluate((s) => document.querySelector(s).focus(), selector);
