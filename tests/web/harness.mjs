// What the browser tests share: build-web/ served from this process on the loopback address,
// Debian's chromium driven through playwright-core (no browser is downloaded), and the
// page's own probes (window.paddock, see platform/web/page/index.html).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { before, after } from 'node:test';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const site = process.env.PADDOCK_WEB_DIR || path.join(root, 'build-web');
// The desktop program whose results the page's are compared with.
export const desktopProgram = process.env.PADDOCK_BIN || path.join(root, 'build', 'paddock');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.svg': 'image/svg+xml',
};

// A static server of the site; a path outside it is refused.
export async function serve() {
  if (!existsSync(path.join(site, 'paddock.wasm'))) throw new Error(`no browser build in ${site}: run scripts/web --build-only`);
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = path.normalize(path.join(site, decodeURIComponent(url.pathname)));
    if (!file.startsWith(site)) { res.writeHead(403).end(); return; }
    if (file.endsWith(path.sep)) file = path.join(file, 'index.html');
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

export function chromiumPath() {
  for (const p of [process.env.PADDOCK_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (p && existsSync(p)) return p;
  throw new Error('chromium is not installed (scripts/install-deps installs it)');
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    // WebGL on the software rasteriser, which a machine without a GPU has.
    args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-sandbox', '--mute-audio'],
  });
}

// For one test file: build-web/ served and chromium launched before its tests, both closed
// after them (web.served and web.browser).
export function servedBrowser() {
  const web = {};
  before(async () => {
    web.served = await serve();
    web.browser = await launch();
  });
  after(async () => {
    await web.browser?.close();
    web.served?.server.close();
  });
  return web;
}

export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const desktop = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 };

// A moment in the form --now takes.
export function nowText(date) {
  const h = date.getUTCHours();
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getUTCMonth() + 1}/${date.getUTCDate()}/${date.getUTCFullYear()} ${h % 12 || 12}:` +
    `${pad(date.getUTCMinutes())}:${pad(date.getUTCSeconds())} ${h < 12 ? 'AM' : 'PM'}`;
}

export function pageUrl(base, params) {
  const q = new URLSearchParams({ nosw: '1', ...params });
  return `${base}index.html?${q}`;
}

// Opens the page and waits for the game scene. Console errors are collected on page.errors.
export async function open(context, url, { timeout = 60000 } = {}) {
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(url);
  await waitFor(page, () => window.paddockReady === true, timeout);
  await waitFor(page, () => window.paddock.state() && window.paddock.state().scene === 'game', timeout);
  return page;
}

export async function waitFor(page, fn, timeout = 30000, arg = undefined) {
  await page.waitForFunction(fn, arg, { timeout, polling: 100 });
}

export const state = (page) => page.evaluate(() => window.paddock.state());
export const place = (page, p) => page.evaluate((q) => window.paddock.place(q), p);
export const panels = (page) => page.evaluate(() => window.paddock.panels());

// A press in the middle of a rectangle [left, top, width, height] in CSS pixels: a touch on a
// touch screen, a click otherwise.
export async function press(page, rect, touch) {
  const x = rect[0] + rect[2] / 2, y = rect[1] + rect[3] / 2;
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// Presses what `where` finds (a rectangle, or null while it is not shown) until `done` holds
// in the page, as a player taps again when a tap came while a panel was still sliding in.
export async function pressUntil(page, where, done, touch, arg = undefined) {
  for (let attempt = 0; attempt < 10; ++attempt) {
    const rect = await where();
    if (rect) await press(page, rect, touch);
    try {
      await waitFor(page, done, 1500, arg);
      return;
    } catch {}
  }
  await waitFor(page, done, 1000, arg);
}

// Closes the panel the first start shows (the privacy notice), as a player would.
export async function acceptPrivacy(page, touch) {
  await pressUntil(page, () => place(page, 'Privacy_pnl/Accept'), () => !window.paddock.panels().includes('Privacy_pnl'), touch);
}

// Colour statistics of a screenshot region, worked out in the page with a canvas.
export async function regionColours(page, png, rect) {
  return page.evaluate(async ({ data, rect }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const r = rect || [0, 0, img.width, img.height];
    const px = g.getImageData(Math.round(r[0]), Math.round(r[1]), Math.max(1, Math.round(r[2])), Math.max(1, Math.round(r[3]))).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return { colours: seen.size, width: img.width, height: img.height };
  }, { data: png.toString('base64'), rect });
}
