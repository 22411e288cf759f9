// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the browser program in the system's headless Chromium (a measurement, not a test):
// - key event to the echo's pixels on the canvas (the first putImageData after the keydown),
//   200 keys on the lesson screen, beside a bare page that fills a canvas cell per key in the
//   same run (the floor);
// - work of an idle page over 10 s (Chrome's TaskDuration and ScriptDuration) at rest on the
//   main menu and paused in the middle of a Practice;
// - the first frame on the canvas after the page starts loading, and the bytes downloaded
//   (gzip-compressed, as a static server sends them).
//
// node bench.mjs --web BUILD-WEB --source REPO
import fs from 'node:fs';
import path from 'node:path';
import * as h from './harness.mjs';

const arg = (name) => path.resolve(process.argv[process.argv.indexOf(`--${name}`) + 1]);
const web = arg('web'), source = arg('source');
const lessonText = fs.readFileSync(path.join(source, 'content/lessons/les001.txt'), 'latin1')
  .split('\n').slice(3).join(' ').replace(/\s+/g, ' ').trim();

// Every keydown's time, and the time of the first canvas write after it, kept by the page.
const probe = `
  window.__keys = []; window.__echo = [];
  window.addEventListener('keydown', () => { window.__keys.push(performance.now()); }, true);
  for (const name of ['putImageData', 'fillRect']) {
    const real = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function(...a) {
      const r = real.apply(this, a);
      if (window.__echo.length < window.__keys.length) window.__echo.push(performance.now());
      if (!window.__first) window.__first = performance.now();
      return r;
    };
  }`;
const bare = `<!doctype html><canvas id="c" width="640" height="480"></canvas><script>
  const g = document.getElementById('c').getContext('2d'); let n = 0;
  addEventListener('keydown', () => { g.fillStyle = '#fff'; g.fillRect((n % 80) * 8, 240, 8, 16); ++n; });
</script>`;

function stats(list) {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { median: at(0.5), p95: at(0.95), max: s[s.length - 1], n: s.length };
}

async function latency(page, text) {
  await page.evaluate(() => { window.__keys = []; window.__echo = []; });
  for (const ch of text) {
    await page.keyboard.type(ch);
    await page.waitForFunction(() => window.__echo.length >= window.__keys.length, { polling: 'raf' });
    await new Promise((r) => setTimeout(r, 15));
  }
  const { keys, echo } = await page.evaluate(() => ({ keys: window.__keys, echo: window.__echo }));
  return stats(keys.map((k, i) => echo[i] - k));
}

async function idle(page, ms = 10000) {
  const a = await page.metrics(), wa = await page.evaluate(() => Module.quillkeyState().wakes);
  await new Promise((r) => setTimeout(r, ms));
  const b = await page.metrics(), wb = await page.evaluate(() => Module.quillkeyState().wakes);
  return { taskMs: (b.TaskDuration - a.TaskDuration) * 1000, scriptMs: (b.ScriptDuration - a.ScriptDuration) * 1000,
           wakes: (wb - wa) / (ms / 1000) };
}

const server = await h.serve(web, { '/bare.html': bare });
const browser = await h.launch();
try {
  const page = await h.openPage(browser);
  await page.evaluateOnNewDocument(probe);
  // The page's own download: the service worker's copy for a start without a network (the
  // same files once more, at the first visit only) is left out.
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'serviceWorker', { get: () => undefined });
  });
  const sentBefore = server.sent.bytes;
  await page.goto(server.url);
  await h.resting(page);
  const downloaded = server.sent.bytes - sentBefore;
  const firstFrame = await page.evaluate(() => window.__first);
  await page.keyboard.press('Enter');  // the volume dialog
  await h.resting(page);
  const atRest = await idle(page);
  await page.keyboard.press('ArrowDown');
  await h.resting(page);
  await page.keyboard.press('Enter');
  await h.resting(page);
  await page.keyboard.press('Enter');
  await new Promise((r) => setTimeout(r, 1500));
  const program = await latency(page, lessonText.slice(0, 200));

  const floorPage = await h.openPage(browser);
  await floorPage.evaluateOnNewDocument(probe);
  await floorPage.goto(`${server.url}bare.html`);
  const floor = await latency(floorPage, lessonText.slice(0, 200));
  await floorPage.close();

  // Paused in the middle of a Practice: the clock on the screen changes once a second.
  await page.reload();
  await h.resting(page);
  await page.keyboard.press('Enter');
  await h.resting(page);
  for (const k of ['ArrowDown', 'ArrowDown', 'Enter']) await page.keyboard.press(k);
  await h.resting(page);
  await page.keyboard.press('Enter');
  await new Promise((r) => setTimeout(r, 1500));
  await page.keyboard.type('Li');
  await new Promise((r) => setTimeout(r, 1000));
  const paused = await idle(page);

  // With the introduction turned off (Option, StartUp, Don't Display), the first frame is the
  // main screen itself.
  await page.reload();
  await h.resting(page);
  await page.keyboard.press('Enter');
  await h.resting(page);
  await page.keyboard.press('Enter');
  await h.resting(page);
  await page.keyboard.press('Enter');
  await h.resting(page);
  await page.keyboard.press('Space');
  await page.keyboard.press('Enter');
  await h.resting(page);
  const mainFirst = [];
  for (let i = 0; i < 5; ++i) {
    await page.reload();
    await h.resting(page);
    mainFirst.push(await page.evaluate(() => window.__first));
  }
  const mainScreen = stats(mainFirst);

  const f = (x) => x.toFixed(2);
  console.log(`key to echo on the canvas, 200 keys: median ${f(program.median)} ms, p95 ${f(program.p95)} ms, max ${f(program.max)} ms`);
  console.log(`bare page (the floor):               median ${f(floor.median)} ms, p95 ${f(floor.p95)} ms, max ${f(floor.max)} ms`);
  console.log(`idle 10 s at rest on the main menu:  ${f(atRest.taskMs)} ms of tasks, ${f(atRest.scriptMs)} ms of script, ${f(atRest.wakes)} wake-ups a second`);
  console.log(`idle 10 s paused mid-Practice:       ${f(paused.taskMs)} ms of tasks, ${f(paused.scriptMs)} ms of script, ${f(paused.wakes)} wake-ups a second`);
  console.log(`first frame on the canvas:           ${f(firstFrame)} ms after the page started loading (the introduction)`);
  console.log(`main screen, introduction off:       median ${f(mainScreen.median)} ms, max ${f(mainScreen.max)} ms of 5 loads`);
  console.log(`downloaded (gzip):                   ${(downloaded / 1e6).toFixed(2)} MB`);
  for (const n of ['quillkey.wasm', 'quillkey.js', 'quillkey.data', 'index.html'])
    console.log(`  ${n}: ${(fs.statSync(path.join(web, n)).size / 1e6).toFixed(2)} MB uncompressed`);
} finally {
  await browser.close();
  await server.close();
}
