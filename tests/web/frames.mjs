// The page's frame figures in headless chromium: `node tests/web/frames.mjs [SECONDS]`.
// Plays the greedy player on a phone viewport (390 x 844 at pixel ratio 3) and on a desktop
// one, and prints what the page measured of each frame's work (the game's step, the drawing
// and handing the picture to WebGL), from the third second on.
import * as h from './harness.mjs';

const seconds = Number(process.argv[2] || 20);
const { server, base } = await h.serve();
const browser = await h.launch();
try {
  for (const [name, device, params] of [
    ['phone 390x844 @3', h.phone, {}],
    ['phone 390x844 @3, ground at full resolution', h.phone, { ground: '1' }],
    ['desktop 1280x800 @1', h.desktop, {}],
  ]) {
    const context = await browser.newContext(device);
    const page = await h.open(context, h.pageUrl(base, { autoplay: 'greedy', seed: '1', ...params }));
    await page.waitForTimeout(3000);
    await page.evaluate(() => window.paddock.resetFrames());
    await page.waitForTimeout(seconds * 1000);
    const f = await page.evaluate(() => window.paddock.frames());
    console.log(`${name}: ${f.frames} frames in ${seconds} s (${(f.frames / seconds).toFixed(1)} fps), ` +
      `${f.over16} over 16.7 ms; frame work ${f.meanMs.toFixed(2)} ms mean (game ${f.stepMs.toFixed(2)}, ` +
      `drawing ${f.drawMs.toFixed(2)} [ground ${f.groundMs.toFixed(2)}, solids ${f.solidsMs.toFixed(2)}, ` +
      `interface ${f.interfaceMs.toFixed(2)}], to WebGL ${f.presentMs.toFixed(2)}), 99th percentile ` +
      `${f.p99Ms.toFixed(2)} ms; ${f.batches} draw calls, ${f.vertices} vertices, ${f.worldTriangles} world triangles`);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
