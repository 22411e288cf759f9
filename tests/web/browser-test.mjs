// The browser program in the system's headless Chromium, with real key events, against the
// headless replay of the same steps:
// - the canvas of the main menu and of lesson 1 before its first key equals the replay's
//   snapshot byte for byte; lesson 1 typed through gives the replay's results page (keys,
//   errors, chart) apart from the figures that depend on the real clock;
// - a reload keeps the statistics (the Statistic page and the stored "USER.DAT");
// - a tab closed in the middle of a lesson counts nothing, one closed in the congratulation
//   counts the lesson;
// - a second tab shows the one-tab message and starts only once the first has gone;
// - the mouse wheel moves down a list as the replay's wheel does;
// - the Progress pages say that the journal is kept by the desktop program;
// - screenshots of a Practice and a Test in a 16-colour and a 256-colour mode (OUT/*.png).
// The groups of steps run side by side, each in a headless Chromium of its own.
//
// node browser-test.mjs --web BUILD-WEB --replay QUILLKEY-REPLAY --source REPO --out DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import * as h from './harness.mjs';

const arg = (name) => {
  const i = process.argv.indexOf(`--${name}`);
  if (i < 0 || !process.argv[i + 1]) throw new Error(`--${name} is needed`);
  return path.resolve(process.argv[i + 1]);
};
const web = arg('web'), replay = arg('replay'), source = arg('source'), out = arg('out');
fs.mkdirSync(out, { recursive: true });

let passed = 0, failed = 0, stuck = 0;
function check(ok, what, detail = '') {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? `: ${detail}` : ''}`);
}

// Lesson 1 as the program reads it: the body after the three header lines, blanks collapsed.
const lessonText = fs.readFileSync(path.join(source, 'content/lessons/les001.txt'), 'latin1')
  .split('\n').slice(3).join(' ').replace(/\s+/g, ' ').trim();

// The replay's keys. Its clock is virtual, so its waits stand where the browser test waits for
// the program to come to rest.
const toMenu = 'wait 10000\nkey Enter\nwait 1000\n';  // the introduction, the volume dialog
const toLesson = 'key Down\nkey Enter\nwait 500\nkey Enter\nwait 500\n';
const typeLesson = `type ${lessonText}\nkey Enter\nwait 1000\n`;
const toStatistic = 'key Down x4\nkey Enter\nwait 1000\n';

// Runs the replay on `script` in a fresh folder; the snapshots as RGB frames by name.
function runReplay(script, snaps) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillkey-replay-'));
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  execFileSync(replay, ['script.txt'], { cwd: dir, stdio: 'inherit' });
  const frames = {};
  for (const s of snaps) frames[s] = h.pngRgb(path.join(dir, `${s}.png`));
  fs.rmSync(dir, { recursive: true, force: true });
  return frames;
}

// Pixels that may differ between two runs of the same steps: the figures that come from the
// real clock (the time taken and the speed on the results page; the time, speed and aim on
// the Statistic page), as boxes of the 640x480 frame.
const clockFigures = {
  results: [{ x0: 175, y0: 395, x1: 300, y1: 418 }, { x0: 400, y0: 418, x1: 639, y1: 465 }],
  statistic: [{ x0: 190, y0: 398, x1: 300, y1: 418 }, { x0: 390, y0: 420, x1: 639, y1: 470 }],
};
function sameExcept(a, b, boxes) {
  if (a.w !== b.w || a.h !== b.h) return `${a.w}x${a.h} against ${b.w}x${b.h}`;
  let outside = 0, first = null;
  for (let y = 0; y < a.h; ++y) {
    for (let x = 0; x < a.w; ++x) {
      const i = (y * a.w + x) * 3;
      if (a.rgb[i] === b.rgb[i] && a.rgb[i + 1] === b.rgb[i + 1] && a.rgb[i + 2] === b.rgb[i + 2]) continue;
      if (boxes.some((r) => x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1)) continue;
      ++outside;
      first = first || `(${x},${y})`;
    }
  }
  return outside === 0 ? '' : `${outside} pixels differ, the first at ${first}`;
}
// The main screen's wall cuts every row of tiles after the first at a place chosen by a
// generator seeded from the clock, so only the rest of the main menu is the same in two runs:
// the menu, the first row of tiles, the title and the help line (640x480 boxes).
const mainMenuParts = [{ x0: 0, y0: 0, x1: 639, y1: 98 }, { x0: 14, y0: 14, x1: 137, y1: 194 },
                       { x0: 300, y0: 312, x1: 590, y1: 428 }, { x0: 4, y0: 448, x1: 639, y1: 479 }];
function sameWithin(a, b, boxes) {
  if (a.w !== b.w || a.h !== b.h) return `${a.w}x${a.h} against ${b.w}x${b.h}`;
  let differ = 0, first = null;
  for (const r of boxes) {
    for (let y = r.y0; y <= r.y1; ++y) {
      for (let x = r.x0; x <= r.x1; ++x) {
        const i = (y * a.w + x) * 3;
        if (a.rgb[i] === b.rgb[i] && a.rgb[i + 1] === b.rgb[i + 1] && a.rgb[i + 2] === b.rgb[i + 2]) continue;
        ++differ;
        first = first || `(${x},${y})`;
      }
    }
  }
  return differ === 0 ? '' : `${differ} pixels differ, the first at ${first}`;
}
function compare(page, frame, expected, what, { except = null, within = null } = {}) {
  let why;
  if (except) why = sameExcept(frame, expected, except);
  else if (within) why = sameWithin(frame, expected, within);
  else {
    const d = h.differingBox(frame, expected);
    why = d ? JSON.stringify(d) : '';
  }
  check(why === '', what, why);
  // Both frames of a failed comparison, to look at (PPM: any image viewer opens it).
  if (why !== '') {
    const name = what.replace(/[^a-z0-9]+/gi, '-').slice(0, 40);
    for (const [side, f] of [['browser', frame], ['replay', expected]]) {
      fs.writeFileSync(path.join(out, `${name}.${side}.ppm`),
                       Buffer.concat([Buffer.from(`P6\n${f.w} ${f.h}\n255\n`), Buffer.from(f.rgb)]));
    }
  }
}

async function key(page, name, times = 1) {
  for (let i = 0; i < times; ++i) await page.keyboard.press(name);
}

// Presses keys once the program has come to rest (the menus drop keys typed before they are
// up), then waits for it to come to rest again with something new on the canvas.
async function step(page, keys) {
  await h.resting(page);
  const before = await h.presents(page);
  for (const k of keys) await key(page, k);
  try {
    await h.resting(page, { presents: before + 1 });
  } catch (e) {
    await page.screenshot({ path: path.join(out, `stuck-${++stuck}.png`) });
    throw new Error(`no rest after ${keys.join(' ')} (${before} presents before, now ` +
                    `${JSON.stringify(await page.evaluate(() => Module.quillkeyState()))}): ${e.message}`);
  }
}

// The totals of "USER.DAT" in the browser's storage: keys typed and seconds, or null.
async function storedTotals(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('/learner');
    req.onerror = () => resolve(null);
    req.onsuccess = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/learner/USER.DAT');
      get.onsuccess = () => {
        const c = get.result && get.result.contents;
        if (!c || c.length < 124) return resolve(null);
        const v = new DataView(c.buffer, c.byteOffset, c.length);
        resolve({ keys: v.getUint32(116, true), seconds: v.getUint32(112, true) });
      };
      get.onerror = () => resolve(null);
    };
  }));
}

async function load(browser, url) {
  const page = await h.openPage(browser);
  await page.goto(url);
  return page;
}

// A page at the main menu: the introduction, then the volume dialog's Enter.
async function toMainMenu(page) {
  await step(page, ['Enter']);
}

// The canvas once it equals `expected`: a screen with a blinking cursor or finger dot shows
// the replay's frame in one of its phases.
async function reaches(page, expected, what, { timeout = 10000, within = null } = {}) {
  const end = Date.now() + timeout;
  let frame;
  do {
    frame = await h.canvasRgb(page);
    if (within ? !sameWithin(frame, expected, within) : !h.differingBox(frame, expected)) break;
    await new Promise((r) => setTimeout(r, 50));
  } while (Date.now() < end);
  compare(page, frame, expected, what, { within });
}

// Chooses lesson 1 from the main menu; resolves once its screen is up.
async function startLesson(page) {
  await step(page, ['ArrowDown', 'Enter']);
  await h.resting(page);
  const before = await h.presents(page);
  await key(page, 'Enter');
  await page.waitForFunction((n) => Module.quillkeyState().presents > n, { polling: 20 }, before);
  await new Promise((r) => setTimeout(r, 500));
}

// At a few milliseconds a key: typed at once, the lesson would take no second on its clock,
// have no speed and so no congratulation, which the replay's typing reaches.
async function typeThrough(page) {
  await page.keyboard.type(lessonText, { delay: 4 });
  await page.keyboard.press('Enter');
}

async function main() {
  const expected = runReplay(
    `${toMenu}snap menu.png\n${toLesson}snap lesson.png\n${typeLesson}snap results.png\n` +
    `key Esc\nwait 500\nkey n\nwait 1000\n${toStatistic}snap statistic.png\n`,
    ['menu', 'lesson', 'results', 'statistic']);
  // A click on "Lesson" (frame pixel 70,52 of 640x480: world 112,84) selects it.
  expected.clicked = runReplay(`${toMenu}click 112 84\nwait 500\nsnap clicked.png\n`, ['clicked']).clicked;
  // The mouse wheel three steps down the Practice list.
  expected.wheel = runReplay(`${toMenu}key Down x2\nkey Enter\nwait 500\nwheel 3\nwait 500\nsnap wheel.png\n`,
                             ['wheel']).wheel;
  // The desktop's Progress pages of a journal without exercises: the first and the Course page.
  const desktopProgress = runReplay(`${toMenu}key Down x5\nkey Enter\nwait 1000\nsnap byday.png\n` +
                                    'key Left\nwait 500\nsnap course.png\n', ['byday', 'course']);
  const fresh = runReplay(`${toMenu}${toStatistic}snap statistic.png\n`, ['statistic']);

  const server = await h.serve(web, { '/blank.html': '<!doctype html><title>blank</title>' });
  // The groups of steps, each in a browser of its own (its own storage), side by side.
  const groups = {
    'one lesson typed through': async (browser) => {
      // One lesson typed through with real key events.
      let page = await load(browser, server.url);
      await toMainMenu(page);
      compare(page, await h.canvasRgb(page), expected.menu, 'main menu equals the replay\'s', { within: mainMenuParts });
      await startLesson(page);
      await reaches(page, expected.lesson, 'lesson 1 before its first key equals the replay\'s');
      await typeThrough(page);
      await h.resting(page, { timeout: 30000 });
      compare(page, await h.canvasRgb(page), expected.results,
              'results page: keys, errors and chart equal the replay\'s', { except: clockFigures.results });
      await page.screenshot({ path: path.join(out, 'results.png') });
      await step(page, ['Escape']);
      await step(page, ['n']);

      // A reload closes the program as the window's close does; the totals come back.
      await page.reload();
      await toMainMenu(page);
      const totals = await storedTotals(page);
      check(totals && totals.keys === lessonText.length,
            'after a reload the stored totals hold the lesson', JSON.stringify(totals));
      await step(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']);
      const stats = await h.canvasRgb(page);
      fs.writeFileSync(path.join(out, 'statistic-after-reload.rgb'), stats.rgb);
      compare(page, stats, expected.statistic, 'Statistic page after the reload shows the lesson\'s totals',
              { except: clockFigures.statistic });
      check(h.differingBox(stats, fresh.statistic) !== null, 'Statistic page after the reload is not a fresh learner\'s');
      await page.screenshot({ path: path.join(out, 'statistic-after-reload.png') });
      await page.close();
    },

    // Closing the tab mid-lesson counts nothing; in the congratulation it counts the lesson.
    'closing the tab; a second tab': async (browser) => {
      let page = await load(browser, server.url);
      await toMainMenu(page);
      await startLesson(page);
      await page.keyboard.type(lessonText.slice(0, 40));
      await page.keyboard.press('KeyX');  // refused: the beep
      await new Promise((r) => setTimeout(r, 300));
      const sound = await page.evaluate(() => Module.quillkeyState());
      check(sound.tones === 1 && sound.lastHz === 650 && sound.audio !== 'none',
            'a refused key beeps at 650 Hz through Web Audio', JSON.stringify(sound));
      await page.close();
      page = await load(browser, server.url);
      await toMainMenu(page);
      const afterMid = await storedTotals(page);
      check(!afterMid || afterMid.keys === 0, 'a tab closed mid-lesson counts nothing', JSON.stringify(afterMid));
      await startLesson(page);
      await typeThrough(page);
      // The congratulation is up before the results page: close at once.
      await page.waitForFunction(() => Module.quillkeyState().presents > 0, { polling: 20 });
      await new Promise((r) => setTimeout(r, 300));
      await page.screenshot({ path: path.join(out, 'congratulation.png') });
      await page.close();
      page = await load(browser, server.url);
      await toMainMenu(page);
      const afterCongratulation = await storedTotals(page);
      check(afterCongratulation && afterCongratulation.keys === lessonText.length,
            'a tab closed in the congratulation counts the lesson', JSON.stringify(afterCongratulation));

      // A second tab waits for the first.
      const second = await load(browser, server.url);
      await second.waitForFunction(() => !document.getElementById('message').hidden &&
                                         /another tab/.test(document.getElementById('message').textContent),
                                   { timeout: 10000 });
      check(true, 'a second tab says that Quillkey runs in one tab at a time');
      await second.screenshot({ path: path.join(out, 'second-tab.png') });
      await page.close();
      await h.resting(second, { timeout: 20000 });
      check(true, 'the second tab starts once the first has gone');
      await second.close();
    },

    'the mouse wheel in a list': async (browser) => {
      const page = await load(browser, server.url);
      await toMainMenu(page);
      await step(page, ['ArrowDown', 'ArrowDown', 'Enter']);
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      await page.mouse.move(box.x, box.y);
      for (let i = 0; i < 3; ++i) await page.mouse.wheel({ deltaY: 100 });
      // The list's dialog and the help line (the wall behind is cut at random).
      await reaches(page, expected.wheel, 'the mouse wheel moves down a list as the replay\'s wheel does',
                    { within: [{ x0: 140, y0: 10, x1: 497, y1: 353 }, { x0: 4, y0: 448, x1: 639, y1: 479 }] });
    },

    // No journal in the browser: its Progress pages say so where the desktop's promise
    // figures to come.
    'the Progress pages without a journal': async (browser) => {
      const page = await load(browser, server.url);
      await toMainMenu(page);
      for (const [keys, name] of [[['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'], 'byday'],
                                  [['ArrowLeft'], 'course']]) {
        await step(page, keys);
        const frame = await h.canvasRgb(page);
        const d = h.differingBox(frame, desktopProgress[name]);
        check(d !== null && d.y0 > 130, `Progress, ${name}: the journal is said to be the desktop's`, JSON.stringify(d));
        await page.screenshot({ path: path.join(out, `progress-${name}.png`) });
      }
    },

    // A damaged settings file in the browser's storage: the line the desktop prints before
    // the window opens goes to the console and to the page.
    'a damaged settings file': async (browser) => {
      let page = await load(browser, `${server.url}blank.html`);
      await page.evaluate(() => new Promise((resolve, reject) => {
        const req = indexedDB.open('/learner', 21);  // as the storage layer makes it
        req.onupgradeneeded = () => {
          req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
        };
        req.onsuccess = () => {
          const tx = req.result.transaction('FILE_DATA', 'readwrite');
          tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100666,
                                            contents: new Uint8Array([1, 2, 3, 4, 5]) }, '/learner/KEYRIX.DAT');
          tx.oncomplete = resolve;
          tx.onerror = reject;
        };
        req.onerror = reject;
      }));
      await page.goto(server.url);
      await page.waitForFunction(() => /Error -6001 \[tp20:\d+\]/.test(document.getElementById('message').textContent),
                                 { timeout: 20000 });
      const line = page.lines.find((l) => /^Error -6001 \[tp20:\d+\]$/.test(l));
      check(line !== undefined, 'a damaged settings file: the error line on the console and the page', line);
      await page.screenshot({ path: path.join(out, 'damaged-settings.png') });
    },

    // A Practice and a Test in a 256-colour and a 16-colour mode, as screenshots to look at.
    'a click; Practice and Test in two modes': async (browser) => {
      let page = await load(browser, server.url);
      await toMainMenu(page);
      // A click through the letterbox (bars above and below the canvas) selects "Lesson" in the
      // main menu, as the replay's click on the same pixel does.
      await page.setViewport({ width: 1000, height: 860 });
      await h.resting(page);
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
      const before = await h.presents(page);
      await page.mouse.click(box.left + (70 + 0.5) * box.width / 640, box.top + (52 + 0.5) * box.height / 480);
      await h.resting(page, { presents: before + 1 });
      compare(page, await h.canvasRgb(page), expected.clicked, 'a click through the letterbox selects the replay\'s item',
              { within: mainMenuParts });
      await step(page, ['ArrowUp']);
      await page.setViewport({ width: 1100, height: 860 });
      for (const mode of [{ name: '256-colour', keys: ['Space'] }, { name: '16-colour', keys: ['End', 'Space'] }]) {
        await step(page, ['Enter']);
        await step(page, ['ArrowDown', 'Enter']);
        await step(page, [...mode.keys, 'Enter']);
        await step(page, ['Escape']);  // the Option submenu stays open after the choice
        await page.reload();  // the mode chosen is the mode of the next start
        await toMainMenu(page);
        for (const exercise of [{ name: 'practice', keys: ['ArrowDown', 'ArrowDown', 'Enter'], list: true },
                                { name: 'test', keys: ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'] }]) {
          await h.resting(page);
          for (const k of exercise.keys) await key(page, k);
          if (exercise.list) {
            await new Promise((r) => setTimeout(r, 300));
            await h.resting(page);
            await key(page, 'Enter');
          }
          await new Promise((r) => setTimeout(r, 1500));
          if (exercise.name === 'practice') await page.keyboard.type('Th');
          await new Promise((r) => setTimeout(r, 500));
          const { w, h: height } = await h.canvasRgb(page);
          const file = path.join(out, `${exercise.name}-${mode.name}-${w}x${height}.png`);
          await page.screenshot({ path: file });
          check(true, `${exercise.name} in a ${mode.name} mode (${w}x${height}) shot`, file);
          await page.reload();
          await toMainMenu(page);
        }
      }
    },
  };
  try {
    const ran = await Promise.allSettled(Object.entries(groups).map(async ([name, steps]) => {
      const browser = await h.launch();
      try {
        await steps(browser);
      } catch (e) {
        throw new Error(`${name}: ${e.stack || e}`);
      } finally {
        await browser.close();
      }
    }));
    for (const r of ran) if (r.status === 'rejected') check(false, String(r.reason.message));
  } finally {
    await server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
