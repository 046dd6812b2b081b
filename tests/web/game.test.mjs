// The browser build played as a player plays it: each test is a real page load of build-web/
// in Debian's chromium (headless, WebGL on the software rasteriser).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const web = h.servedBrowser();

const start = new Date(Date.UTC(2023, 11, 18, 8, 27, 0));
// Every test's context starts with empty storage: a new player.
const url = (params) => h.pageUrl(web.served.base, params);

test('the loading bar, then the main screen with the coin label where the game puts it', async () => {
  const context = await web.browser.newContext(h.phone);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error' && /^paddock:|Aborted|RuntimeError/.test(m.text())) errors.push(m.text()); });
  const seen = [];
  await page.exposeFunction('seenStage', (s) => seen.push(s));
  // What shows before the game runs: the page's bar while the files arrive.
  await page.addInitScript(() => {
    const look = () => {
      const bar = document.querySelector('#loading .fill');
      if (bar && getComputedStyle(document.getElementById('loading')).display !== 'none') window.seenStage('bar');
      const s = window.paddock && window.paddockReady && window.paddock.state();
      if (s) window.seenStage(s.scene);
      if (!s || s.scene !== 'game') setTimeout(look, 20);
    };
    document.addEventListener('DOMContentLoaded', look);
  });
  await page.goto(url({ now: h.nowText(start) }));
  await h.waitFor(page, () => window.paddockReady && window.paddock.state().scene === 'game', 60000);
  // The game's own loading screen goes as soon as the content is read, often within a frame.
  const order = seen.filter((s) => s !== 'loading').filter((s, i, a) => s !== a[i - 1]);
  assert.deepEqual(order, ['bar', 'game'], `stages seen: ${seen}`);
  assert.equal(await page.locator('#loading').isVisible(), false);

  const s = await h.state(page);
  const shot = await page.screenshot();
  const whole = await h.regionColours(page, shot, null);
  assert.ok(whole.colours > 200, `the screen is all but blank: ${whole.colours} colours`);
  // The coin total sits at the top left of the picture and shows the stored coins.
  const [pl, pt, pw, ph] = s.picture;
  const [cl, ct, cw, chh] = s.coinLabel;
  assert.ok(cl >= pl && cl + cw <= pl + pw / 2 && ct >= pt && ct + chh <= pt + ph * 0.15, `coin label at ${s.coinLabel}`);
  assert.match(s.coinText, new RegExp(`\\b${s.report.TotalCoins}\\b`));
  const label = await h.regionColours(page, shot, s.coinLabel.map((v) => v * h.phone.deviceScaleFactor));
  assert.ok(label.colours > 8, 'the coin label has no text drawn');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tap on the track makes the horses run fast, and the level-up button levels the track up', async () => {
  const context = await web.browser.newContext(h.phone);
  const page = await h.open(context, url({ now: h.nowText(start) }));
  await h.acceptPrivacy(page, true);
  // The game starts with a short gallop; the tap comes once the horses have slowed.
  await h.waitFor(page, () => Math.max(...window.paddock.state().speeds) <= 1, 15000);
  const before = await h.state(page);
  assert.ok(before.speeds.length > 0, 'no horse runs');
  // The middle of the picture, above the bottom panel: the turf of the track.
  const [pl, pt, pw, ph] = before.picture;
  await page.touchscreen.tap(pl + pw * 0.4, pt + ph * 0.45);
  await h.waitFor(page, (slow) => Math.min(...window.paddock.state().speeds) > slow, 5000, Math.max(...before.speeds));

  // The first level-up costs a few laps' coins.
  const track = before.report.tracks.find((t) => t.current);
  await h.waitFor(page, (cost) => window.paddock.state().report.TotalCoins >= cost, 60000, track.LevelUpdateValue);
  const ready = await h.state(page);
  await h.pressUntil(page, async () => (await h.state(page)).levelUpButton,
    (level) => window.paddock.state().report.tracks.find((t) => t.current).CurrantLevel > level, true, track.CurrantLevel);
  const after = await h.state(page);
  assert.equal(after.report.tracks.find((t) => t.current).CurrantLevel, track.CurrantLevel + 1);
  assert.ok(after.report.TotalCoins < ready.report.TotalCoins + track.LevelUpdateValue, 'the level-up cost nothing');
  await context.close();
});

// Everything a reload must keep, from the report.
function kept(report) {
  return {
    LevelNo: report.LevelNo,
    tracks: report.tracks.map((t) => ({ MapName: t.MapName, owned: t.owned, CurrantLevel: t.CurrantLevel,
      TotalHores: t.TotalHores, horses: t.horses, HoresEarnCoin: t.HoresEarnCoin })),
  };
}

test('a reload keeps the coins, the levels and every horse', async () => {
  const context = await web.browser.newContext(h.desktop);
  let page = await h.open(context, url({ autoplay: 'greedy' }));
  // The greedy player levels the track up with its first coins.
  await h.waitFor(page, () => window.paddock.state().report.tracks.find((t) => t.current).CurrantLevel >= 2, 60000);
  const before = (await h.state(page)).report;
  await page.reload();
  await h.waitFor(page, () => window.paddockReady && window.paddock.state().scene === 'game', 60000);
  const after = (await h.state(page)).report;
  assert.deepEqual(kept(after), kept(before));
  // Coins earned between the reading and the reload are kept too; none are lost.
  assert.ok(after.TotalCoins >= before.TotalCoins, `coins ${before.TotalCoins} before, ${after.TotalCoins} after`);
  // The horses themselves come back: as many run as the save counts.
  const current = after.tracks.find((t) => t.current);
  assert.equal(current.horses, current.TotalHores);
  await context.close();
});

test('a tab killed in the middle of play keeps every frame it had finished', async () => {
  const context = await web.browser.newContext(h.desktop);
  let page = await h.open(context, url({ autoplay: 'greedy' }));
  await h.waitFor(page, () => window.paddock.state().report.tracks.find((t) => t.current).CurrantLevel >= 2, 60000);
  // What a frame that has ended holds: read between two frames, then the tab's process dies
  // without a word to the page (no pagehide, no quit notice).
  const before = (await h.state(page)).report;
  const cdp = await context.newCDPSession(page);
  const crashed = page.waitForEvent('crash', { timeout: 10000 });
  cdp.send('Page.crash').catch(() => {});  // answered by no one: the page is gone
  await crashed;
  await page.close();
  page = await h.open(context, url({}));
  const after = (await h.state(page)).report;
  assert.deepEqual(kept(after), kept(before));
  assert.ok(after.TotalCoins >= before.TotalCoins, `coins ${before.TotalCoins} before, ${after.TotalCoins} after`);
  await context.close();
});

test('a tab closed and opened an hour later shows the welcome back with the hour\'s coins', async () => {
  const context = await web.browser.newContext(h.phone);
  let page = await h.open(context, url({ now: h.nowText(start) }));
  await h.acceptPrivacy(page, true);
  await page.waitForTimeout(1500);
  const report = (await h.state(page)).report;
  await page.close({ runBeforeUnload: true });

  const later = new Date(start.getTime() + 61 * 60 * 1000);
  page = await h.open(context, url({ now: h.nowText(later) }));
  await h.waitFor(page, () => window.paddock.state().welcomeBack.shown, 10000);
  const s = await h.state(page);
  // Every owned track's horses, each its earning for the hour, three times, doubled.
  const expected = report.tracks.filter((t) => t.owned).reduce((sum, t) => sum + t.TotalHores * t.HoresEarnCoin * 3, 0) * 2;
  assert.equal(s.welcomeBack.Hours, 1);
  assert.equal(s.welcomeBack.Coins, expected);
  assert.match(s.welcomeBack.text, new RegExp(`\\b${expected}\\b`));
  await page.screenshot({ path: process.env.PADDOCK_WEB_SHOTS ? `${process.env.PADDOCK_WEB_SHOTS}/welcome-back.png` : undefined });
  await context.close();
});

for (const [name, device] of [['phone (390 x 844, touch, pixel ratio 3)', h.phone], ['desktop (1280 x 800)', h.desktop]]) {
  test(`a ${name} shows the whole screen`, async () => {
    const context = await web.browser.newContext(device);
    const page = await h.open(context, url({}));
    const s = await h.state(page);
    const { width, height } = device.viewport;
    // The canvas is the viewport at the device's pixel ratio, and the portrait picture fits
    // in it whole: one side touches the viewport's, nothing sticks out.
    assert.deepEqual(s.canvas, [width * device.deviceScaleFactor, height * device.deviceScaleFactor]);
    const [pl, pt, pw, ph] = s.picture;
    assert.ok(pl >= 0 && pt >= 0 && pl + pw <= width + 0.5 && ph + pt <= height + 0.5, `picture ${s.picture}`);
    assert.ok(Math.abs(pw - width) < 1 || Math.abs(ph - height) < 1, `picture ${s.picture} fills neither side`);
    assert.ok(Math.abs(pw / ph - 9 / 16) < 0.01, `picture ${s.picture} is not 9:16`);
    for (const widget of [s.coinLabel, s.levelUpButton]) {
      const [l, t, w, hh] = widget;
      assert.ok(l >= pl && t >= pt && l + w <= pl + pw + 0.5 && t + hh <= pt + ph + 0.5, `widget ${widget} off the picture`);
    }
    const shot = await page.screenshot();
    const picture = await h.regionColours(page, shot, s.picture.map((v) => v * device.deviceScaleFactor));
    assert.ok(picture.colours > 200, 'the picture is all but blank');
    // No scrolling: the page is exactly the viewport.
    const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
    assert.deepEqual(scroll, [width, height]);
    await context.close();
  });
}
