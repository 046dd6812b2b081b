// The same game in the browser and on the desktop: one seed, one clock, the same automatic
// player for the same simulated time at the same fixed frame time, and the same report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import * as h from './harness.mjs';

const desktop = h.desktopProgram;
const web = h.servedBrowser();

const runs = [
  { seconds: 900, seed: 1, autoplay: 'greedy' },
  { seconds: 600, seed: 7, autoplay: 'casual' },
  { seconds: 120, seed: 3, autoplay: 'idle' },
];

for (const run of runs) {
  test(`${run.seconds} s of the ${run.autoplay} player with seed ${run.seed} end alike in the browser and on the desktop`,
    { skip: !existsSync(desktop) && `no desktop build at ${desktop}` }, async () => {
      const now = '12/18/2023 8:27:00 AM';
      const text = execFileSync(desktop, ['--headless', '--seconds', String(run.seconds), '--seed', String(run.seed),
        '--autoplay', run.autoplay, '--now', now, '--report', 'json'], { encoding: 'utf8' }).trim();
      const onDesktop = JSON.parse(text);
      const context = await web.browser.newContext(h.desktop);
      const page = await context.newPage();
      await page.goto(h.pageUrl(web.served.base, { headless: String(run.seconds), seed: String(run.seed), autoplay: run.autoplay, now }));
      await h.waitFor(page, () => window.paddockReport !== undefined, 120000);
      const inBrowser = await page.evaluate(() => window.paddockReportText);
      await context.close();
      // Every figure of the report, to the last digit of its text: coins, levels, each track's
      // horses and values, the ads.
      assert.deepEqual(JSON.parse(inBrowser), onDesktop);
      assert.equal(inBrowser, text);
      assert.ok(onDesktop.TotalCoins > 0);
    });
}
