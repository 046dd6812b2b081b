// The save in the page's storage: damaged values are taken as the desktop takes them, and the
// page starts without a network once it has been loaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as h from './harness.mjs';

const desktop = h.desktopProgram;
const web = h.servedBrowser();

// Values a hand edit or a damaged disk could leave, each of a kind the store can hold.
const damaged = [
  ['Green MeadowCurrantLevel', 'int', -4],
  ['Green MeadowTotalHores', 'int', 5000],
  ['Green MeadowLevelUpdateValue', 'int', -100],
  ['Green MeadowMapRate', 'string', 'nonsense'],
  ['TotalCoins', 'string', '12abc'],
  ['LevelNo', 'string', '7'],
  ['LevelPrograss', 'float', -3.5],
];
const item = ([, kind, value]) => (kind === 'int' ? 'i' : kind === 'string' ? 's' : 'f') +
  (kind === 'float' ? floatBits(value) : String(value));
function floatBits(v) {
  const b = new DataView(new ArrayBuffer(4));
  b.setFloat32(0, v, true);
  return b.getUint32(0, true).toString(16).padStart(8, '0');
}

test('a damaged save plays in the browser exactly as on the desktop', {
  skip: !existsSync(desktop) && `no desktop build at ${desktop}`,
}, async () => {
  const now = '12/18/2023 8:27:00 AM';
  const dir = mkdtempSync(path.join(os.tmpdir(), 'paddock-web-save-'));
  try {
    for (const [key, kind, value] of damaged)
      execFileSync(desktop, ['prefs', 'set', key, String(value), `--${kind}`, '--data-dir', dir]);
    const onDesktop = execFileSync(desktop, ['--headless', '--seconds', '20', '--seed', '2', '--now', now,
      '--report', 'json', '--data-dir', dir], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();

    const context = await web.browser.newContext(h.desktop);
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    // The same values in the page's storage before the game reads it, and one item of a form
    // the store does not know, which is ignored as the desktop ignores such a row.
    await page.addInitScript((items) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [key, value] of items) localStorage.setItem('paddock/' + key, value);
      localStorage.setItem('paddock/Sound', 'q1');
    }, damaged.map((d) => [d[0], item(d)]));
    await page.goto(h.pageUrl(web.served.base, { headless: '20', seed: '2', now, save: '1' }));
    await h.waitFor(page, () => window.paddockReport !== undefined, 60000);
    const inBrowser = await page.evaluate(() => window.paddockReportText);
    await context.close();
    assert.equal(inBrowser, onDesktop);
    const report = JSON.parse(inBrowser);
    assert.equal(report.tracks[0].CurrantLevel, 1);
    assert.ok(errors.some((e) => /1 entries of an unknown form/.test(e)), `errors: ${errors}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('once loaded, the page starts without a network', async () => {
  const context = await web.browser.newContext(h.phone);
  const online = h.pageUrl(web.served.base, {}).replace('nosw=1&', '').replace('?nosw=1', '');
  let page = await h.open(context, online);
  // The service worker keeps the page's files once it is in charge of the page.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
  });
  await page.reload();
  await h.waitFor(page, () => window.paddockReady && window.paddock.state().scene === 'game', 60000);
  await context.setOffline(true);
  await page.close({ runBeforeUnload: true });
  page = await h.open(context, online);
  const s = await h.state(page);
  assert.equal(s.scene, 'game');
  assert.ok(s.report.TotalCoins >= 8);
  await context.close();
});
