// SPDX-License-Identifier: GPL-3.0-or-later
// The browser program in the system's headless Chromium, with real key events, against the
// headless replay of the same steps:
// - the canvas of the main menu and of lesson 1 before its first key equals the replay's
//   snapshot byte for byte; lesson 1 typed through gives the replay's results page (keys,
//   errors, chart) apart from the figures that depend on the real clock;
// - a reload keeps the statistics (the Statistic page and the stored "USER.DAT") and the
//   journal (the Progress pages), as does a browser killed and started again; the page's
//   "Export my journal" gives the CSV files of quillkey-journal's export of the stored
//   journal, and its "Import" takes them;
// - 20 s in another tab in the middle of a lesson add at most 1 s to its time;
// - with the network off after one visit a reload starts the program; a slow link shows the
//   loading box with its progress;
// - clearing the site's data mid-session keeps the lesson finished after it; a failed save at
//   a tab close is said at the next load; without IndexedDB the page says it runs unsaved;
// - at 1920x1080 the 640x480 mode shows each frame pixel as 2x2 page pixels;
// - a tab closed in the middle of a lesson counts nothing, one closed in the congratulation
//   counts the lesson;
// - a second tab shows the one-tab message and starts only once the first has gone;
// - the mouse wheel moves down a list as the replay's wheel does;
// - the English course of the German keyboard, made in the page from the word tables, gives
//   the replay's Lesson list;
// - Tab and Ctrl+F are the browser's at the menu; in a lesson Ctrl+F, Ctrl+L, Ctrl+D and Tab
//   are kept from it and typed as on the desktop, and Cmd (Meta) with a key is no keystroke;
// - a German layout map (getLayoutMap) gives lesson 1 of the German course on its keyboard;
// - screenshots of a Practice and a Test in a 16-colour and a 256-colour mode (OUT/*.png).
// The groups of steps run side by side, each in a headless Chromium of its own.
//
// node browser-test.mjs --web BUILD-WEB --replay QUILLKEY-REPLAY --source REPO --out DIR [--only TEXT]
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
// quillkey-journal sits beside the replay in the desktop build.
const journalTool = path.join(path.dirname(replay), 'quillkey-journal');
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
// Option, Guidance, Guided, back to the main menu: as the replay's and the browser's keys.
const toGuided = { replay: 'key Enter\nkey Down x4\nkey Enter\nwait 500\nkey Down\nkey Space\nkey Enter\nwait 500\nkey Esc\nwait 500\n',
                   keys: [['Enter'], ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'],
                          ['ArrowDown', 'Space', 'Enter'], ['Escape']] };
// The pause cover of Guided typing (640x480 frame pixels).
const pauseCover = [{ x0: 40, y0: 300, x1: 600, y1: 450 }];

// A layout file's keys as a browser's layout map gives them: [KeyboardEvent.code, the
// character without modifiers] (a dead key's accent as itself).
function layoutMapOf(file) {
  const codes = { '29': 'Backquote', '0C': 'Minus', '0D': 'Equal', '1A': 'BracketLeft',
                  '1B': 'BracketRight', '27': 'Semicolon', '28': 'Quote', '2B': 'Backslash',
                  '33': 'Comma', '34': 'Period', '35': 'Slash', '56': 'IntlBackslash' };
  '1234567890'.split('').forEach((d, i) => { codes[(i + 2).toString(16).toUpperCase().padStart(2, '0')] = `Digit${d}`; });
  ['QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM'].forEach((row, r) => row.split('').forEach((l, i) => {
    codes[([0x10, 0x1E, 0x2C][r] + i).toString(16).toUpperCase()] = `Key${l}`;
  }));
  const entries = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const f = line.trim().split(/\s+/);
    if (f[0] !== 'key' || !codes[f[1]]) continue;
    const plain = /^U\+[0-9A-F]+$/i.test(f[3]) ? String.fromCodePoint(parseInt(f[3].slice(2), 16)) : f[3];
    entries.push([codes[f[1]], plain.length > 1 && plain.endsWith('*') ? plain.slice(0, -1) : plain]);
  }
  return entries;
}

// Runs the replay on `script` in a fresh folder (holding `files`, by name); the snapshots as RGB
// frames by name.
function runReplay(script, snaps, files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillkey-replay-'));
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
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
// A list over the main menu: the menu, the list's box and the help line.
const listParts = [{ x0: 12, y0: 12, x1: 139, y1: 221 }, { x0: 141, y0: 12, x1: 423, y1: 353 },
                   { x0: 4, y0: 448, x1: 639, y1: 479 }];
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

// A file of the learner's folder as the browser's storage holds it, or null.
async function storedFile(page, name) {
  const base64 = await page.evaluate((name) => new Promise((resolve) => {
    const req = indexedDB.open('/learner');
    req.onerror = () => resolve(null);
    req.onsuccess = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(`/learner/${name}`);
      get.onsuccess = () => {
        const c = get.result && get.result.contents;
        if (!c) return resolve(null);
        let text = '';
        for (let i = 0; i < c.length; ++i) text += String.fromCharCode(c[i]);
        resolve(btoa(text));
      };
      get.onerror = () => resolve(null);
    };
  }), name);
  return base64 === null ? null : Buffer.from(base64, 'base64');
}

// Puts a file into the learner's folder of the browser's storage before the program first
// starts there (the page at a blank address of the same site).
async function storeFile(page, name, bytes) {
  await page.evaluate((name, bytes) => new Promise((resolve, reject) => {
    const req = indexedDB.open('/learner', 21);  // as the storage layer makes it
    req.onupgradeneeded = () => {
      req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    };
    req.onsuccess = () => {
      const tx = req.result.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100666,
                                        contents: new Uint8Array(bytes) }, `/learner/${name}`);
      tx.oncomplete = resolve;
      tx.onerror = reject;
    };
    req.onerror = reject;
  }), name, [...bytes]);
}

// The totals of "USER.DAT" in the browser's storage: keys typed and seconds, or null.
async function storedTotals(page) {
  const c = await storedFile(page, 'USER.DAT');
  if (!c || c.length < 124) return null;
  return { keys: c.readUInt32LE(116), seconds: c.readUInt32LE(112) };
}

// quillkey-journal's export of the stored "JOURNAL.DB": { exercises, keys } (CSV texts).
async function storedJournalCsv(page) {
  const db = await storedFile(page, 'JOURNAL.DB');
  if (!db) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillkey-journal-'));
  fs.writeFileSync(path.join(dir, 'JOURNAL.DB'), db);
  execFileSync(journalTool, ['--journal', path.join(dir, 'JOURNAL.DB'), 'export', '--csv', dir]);
  const csv = { exercises: fs.readFileSync(path.join(dir, 'exercises.csv'), 'utf8'),
                keys: fs.readFileSync(path.join(dir, 'keys.csv'), 'utf8') };
  fs.rmSync(dir, { recursive: true, force: true });
  return csv;
}

// The page's "Export my journal" clicked: the two downloaded files' texts.
async function exportedCsv(browser, page) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillkey-download-'));
  const cdp = await browser.target().createCDPSession();
  const context = page.browserContext();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir,
    ...(context.id ? { browserContextId: context.id } : {}) });
  await page.click('#export');
  const names = ['exercises.csv', 'keys.csv'];
  const end = Date.now() + 10000;
  while (!names.every((n) => fs.existsSync(path.join(dir, n))) && Date.now() < end)
    await new Promise((r) => setTimeout(r, 50));
  const csv = {};
  for (const n of names) {
    const file = path.join(dir, n);
    csv[n.replace('.csv', '')] = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
  }
  csv.dir = dir;
  return csv;
}

// The exercises of an exported exercises.csv as records by column name.
function exerciseRows(text) {
  const [head, ...rows] = text.trim().split('\r\n').map((l) => l.split(','));
  return rows.map((r) => Object.fromEntries(head.map((n, i) => [n, r[i]])));
}

async function load(browser, url) {
  const page = await h.openPage(browser);
  await page.goto(url);
  return page;
}

// The main menu's Progress item: its first page (By day).
async function openProgress(page) {
  await step(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']);
}

// Whether the Progress page shows exercises: it is not the page of an empty journal (its
// figures and chart stand where the empty page has only its line).
async function progressShowsLesson(page, empty, what) {
  const frame = await h.canvasRgb(page);
  const d = h.differingBox(frame, empty);
  check(d !== null && d.count > 500, what, JSON.stringify(d));
}

// A page at the main menu: the introduction, then the volume dialog's Enter.
async function toMainMenu(page) {
  await step(page, ['Enter']);
}

// The canvas once it equals `expected`: a screen with a blinking cursor or finger dot shows
// the replay's frame in one of its phases.
async function reaches(page, expected, what, { timeout = 30000, within = null } = {}) {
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
  // Guided typing (Option, Guidance) paused with its own key after a few keys of lesson 1.
  expected.paused = runReplay(`${toMenu}${toGuided.replay}${toLesson}type fff jjj\nwait 300\nkey F2\nwait 500\n` +
                              'snap paused.png\n', ['paused']).paused;

  // Lesson 1 after Ctrl+F, Ctrl+L, Ctrl+D and Tab, keys the lesson refuses (Drill counts each).
  expected.refused = runReplay(`${toMenu}${toLesson}key Ctrl+F\nkey Ctrl+L\nkey Ctrl+D\nkey Tab\n` +
                               `${typeLesson}snap refused.png\n`, ['refused']).refused;

  // Lesson 1 on a computer with the German keyboard: its course and its keyboard drawn.
  expected.german = runReplay(`keyboard ${path.join(source, 'content/keyboards/de.kbd')}\n${toMenu}${toLesson}` +
                              'snap german.png\n', ['german']).german;

  // The Lesson list with the German keyboard and the English course chosen, and with neither.
  const germanEnglish = 'keyboard = de\ncourse = english\n';
  const toLessonList = 'key Down\nkey Enter\nwait 500\n';
  expected.germanEnglish = runReplay(`${toMenu}${toLessonList}snap list.png\n`, ['list'],
                                     { 'QUILLKEY.INI': germanEnglish }).list;
  const handWrittenList = runReplay(`${toMenu}${toLessonList}snap list.png\n`, ['list']).list;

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
      await h.resting(page, { timeout: 90000 });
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

      // The journal: the Progress pages after a reload, and its export.
      await page.reload();
      await toMainMenu(page);
      await openProgress(page);
      await progressShowsLesson(page, desktopProgress.byday, 'after a reload the Progress page shows the lesson');
      await page.screenshot({ path: path.join(out, 'progress-after-reload.png') });
      const stored = await storedJournalCsv(page);
      const exported = await exportedCsv(browser, page);
      check(stored && exerciseRows(stored.exercises).length === 1 && exported.exercises === stored.exercises &&
            exported.keys === stored.keys, '"Export my journal" gives quillkey-journal\'s export of the stored journal',
            stored ? `${exported.exercises}` : 'no journal stored');
      await page.screenshot({ path: path.join(out, 'exported.png') });
      await page.close();

      // "Import" in a browser storage of its own: the same exercise comes out of its export.
      const other = await browser.createBrowserContext();
      const fresh2 = await h.openPage(other);
      await fresh2.goto(server.url);
      await toMainMenu(fresh2);
      const chooser = await fresh2.$('#import');
      await chooser.uploadFile(path.join(exported.dir, 'exercises.csv'), path.join(exported.dir, 'keys.csv'));
      await fresh2.waitForFunction(() => /added/.test(document.getElementById('said').textContent), { timeout: 90000 });
      const said = await fresh2.$eval('#said', (e) => e.textContent);
      const again = await exportedCsv(browser, fresh2);
      check(said === '1 exercise added to the journal.' && again.exercises === exported.exercises &&
            again.keys === exported.keys, '"Import" takes the exported files in, and they export the same', said);
      await openProgress(fresh2);
      await progressShowsLesson(fresh2, desktopProgress.byday, 'the imported lesson is on the Progress page');
      await other.close();
    },

    // A browser killed (no close, no page hide) and started again with its profile: the
    // lesson finished before is on the Progress pages.
    'two learners in the page\'s storage': async (browser) => {
      // Option, Learner (the last item), New learner "Ben"; the one learner so far becomes "Ann".
      const page = await load(browser, server.url);
      await toMainMenu(page);
      await step(page, ['Enter', 'End', 'Enter']);
      await step(page, ['ArrowDown', 'Enter']);
      await page.keyboard.type('Ben', { delay: 20 });
      await step(page, ['Enter']);
      for (let i = 0; i < 9; ++i) await key(page, 'Backspace');
      await page.keyboard.type('Ann', { delay: 20 });
      await step(page, ['Enter']);
      const ini = await storedFile(page, 'learners/Ben/QUILLKEY.INI');
      check(ini && /learner = Ben/.test(ini.toString()), 'Ben\'s folder is in the page\'s storage', String(ini));
      check(await storedFile(page, 'learners/Ann/KEYRIX.DAT') !== null && await storedFile(page, 'KEYRIX.DAT') === null,
            'the first learner\'s files moved under learners/ in the storage');
      // A reload asks who is typing (Ben, the last one, highlighted); Up and Enter choose Ann.
      await page.reload();
      await h.resting(page);
      await page.screenshot({ path: path.join(out, 'learners-question.png') });
      await step(page, ['ArrowUp', 'Enter']);
      const last = await storedFile(page, 'learners/.last');
      check(last && last.toString() === 'Ann\n', 'after a reload the question chose Ann', String(last));
    },
    'a killed browser': async () => {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quillkey-kept-'));
      try {
        let kept = await h.launch({ profile });
        let page = await load(kept, server.url);
        await toMainMenu(page);
        await startLesson(page);
        const saves = (await page.evaluate(() => Module.quillkeyState())).saves;
        await typeThrough(page);
        await h.resting(page, { timeout: 90000 });
        await page.waitForFunction((n) => Module.quillkeyState().saves > n, { timeout: 90000 }, saves);
        kept.process().kill('SIGKILL');
        await new Promise((r) => kept.process().once('exit', r));
        kept = await h.launch({ profile });
        try {
          page = await load(kept, server.url);
          await toMainMenu(page);
          await openProgress(page);
          await progressShowsLesson(page, desktopProgress.byday,
                                    'after the browser was killed the Progress page shows the lesson');
          await page.screenshot({ path: path.join(out, 'progress-after-kill.png') });
        } finally {
          await kept.close();
        }
      } finally {
        fs.rmSync(profile, { recursive: true, force: true });
      }
    },

    // 20 s in another tab in the middle of lesson 1: its time leaves them out.
    'a hidden tab holds the clock': async (browser) => {
      const page = await load(browser, server.url);
      await toMainMenu(page);
      await startLesson(page);
      const half = Math.floor(lessonText.length / 2);
      const t0 = Date.now();
      await page.keyboard.type(lessonText.slice(0, half), { delay: 4 });
      const away = await browser.newPage();
      await away.bringToFront();
      const hiddenAt = Date.now();
      check(await page.evaluate(() => document.visibilityState) === 'hidden', 'the lesson\'s tab is hidden');
      await new Promise((r) => setTimeout(r, 20000));
      await page.bringToFront();
      const hiddenMs = Date.now() - hiddenAt;
      await page.keyboard.type(lessonText.slice(half), { delay: 4 });
      await page.keyboard.press('Enter');
      const visible = (Date.now() - t0 - hiddenMs) / 1000;
      await h.resting(page, { timeout: 90000 });
      await page.waitForFunction(() => Module.quillkeyState().saves > 0, { timeout: 90000 });
      const csv = await storedJournalCsv(page);
      const rows = csv ? exerciseRows(csv.exercises) : [];
      const seconds = rows.length ? Number(rows[0].seconds) : NaN;
      check(rows.length === 1 && seconds <= visible + 1,
            '20 s in another tab add at most 1 s to the lesson\'s time',
            `${seconds} s counted, ${visible.toFixed(1)} s typed, ${(hiddenMs / 1000).toFixed(1)} s hidden`);

      // Guided: back from the other tab, the lesson is paused under its cover.
      await step(page, ['Escape']);
      await step(page, ['n']);
      for (const keys of toGuided.keys) await step(page, keys);
      await startLesson(page);
      await page.keyboard.type('fff jjj', { delay: 20 });
      await away.bringToFront();
      await new Promise((r) => setTimeout(r, 1000));
      await page.bringToFront();
      await reaches(page, expected.paused, 'Guided: back from another tab the lesson is under its pause cover',
                    { within: pauseCover });
      await page.screenshot({ path: path.join(out, 'guided-back-from-another-tab.png') });
      await away.close();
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
                                   { timeout: 90000 });
      check(true, 'a second tab says that Quillkey runs in one tab at a time');
      await second.screenshot({ path: path.join(out, 'second-tab.png') });
      await page.close();
      await h.resting(second, { timeout: 60000 });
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

      // Sharp pixels: at 1920x1080 the 640x480 frame at twice its size, each pixel 2x2.
      await page.setViewport({ width: 1920, height: 1080 });
      await new Promise((r) => setTimeout(r, 300));
      const frame = await h.canvasRgb(page);
      const r = await page.evaluate(() => {
        const b = document.getElementById('screen').getBoundingClientRect();
        return { x: b.left, y: b.top, width: b.width, height: b.height };
      });
      const shot = h.pngRgb(Buffer.from(await page.screenshot({ clip: r, type: 'png' })));
      let wrong = 0;
      for (let y = 0; y < shot.h && r.width === 1280; ++y) {
        for (let x = 0; x < shot.w; ++x) {
          const i = (y * shot.w + x) * 3, j = ((y >> 1) * frame.w + (x >> 1)) * 3;
          if (shot.rgb[i] !== frame.rgb[j] || shot.rgb[i + 1] !== frame.rgb[j + 1] ||
              shot.rgb[i + 2] !== frame.rgb[j + 2]) ++wrong;
        }
      }
      check(r.width === 1280 && r.height === 960 && wrong === 0,
            'at 1920x1080 each frame pixel of 640x480 is 2x2 page pixels', `${JSON.stringify(r)}, ${wrong} pixels differ`);
      await page.screenshot({ path: path.join(out, 'sharp-1920x1080.png') });
    },

    // With the network off after one visit, a reload starts the program from the service
    // worker's files; on a slow link the loading box shows the download's progress.
    'offline; a slow link': async (browser) => {
      const own = await h.serve(web);
      const page = await load(browser, own.url);
      await toMainMenu(page);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await own.close();
      await page.setOfflineMode(true);
      await page.reload();
      await toMainMenu(page);
      compare(page, await h.canvasRgb(page), expected.menu, 'offline, a reload starts the program', { within: mainMenuParts });
      await page.close();

      const slowServer = await h.serve(web, {}, { bytesPerSecond: 400000 / 8 });
      const slow = await browser.createBrowserContext();
      const loading = await slow.newPage();
      const t0 = Date.now();
      loading.goto(slowServer.url).catch(() => {});
      await loading.waitForFunction(() => {
        const box = document.getElementById('message'), bar = document.getElementById('loaded');
        return box && !box.hidden && box.className === 'loading' && bar && bar.value > 0;
      }, { timeout: 60000, polling: 20 });
      const shownMs = Date.now() - t0;
      const canvasHidden = await loading.$eval('#screen', (c) => c.hidden);
      check(canvasHidden, 'on a 400 kbit/s link the loading box shows the progress before the first frame',
            `after ${shownMs} ms`);
      await loading.screenshot({ path: path.join(out, 'loading-slow-link.png') });
      await slow.close();
      await slowServer.close();
    },

    // Faults of the browser's storage.
    'storage faults': async (browser) => {
      // The site's data cleared while the page is open: a lesson finished afterwards is kept.
      let page = await load(browser, server.url);
      await toMainMenu(page);
      const cdp = await page.createCDPSession();
      await cdp.send('Storage.clearDataForOrigin', { origin: server.url.replace(/\/$/, ''), storageTypes: 'all' });
      await startLesson(page);
      await typeThrough(page);
      await h.resting(page, { timeout: 90000 });
      await step(page, ['Escape']);
      await step(page, ['n']);
      await page.reload();
      await toMainMenu(page);
      const totals = await storedTotals(page);
      const csv = await storedJournalCsv(page);
      check(totals && totals.keys === lessonText.length && csv && exerciseRows(csv.exercises).length === 1,
            'the site\'s data cleared mid-session: the lesson finished after it is kept', JSON.stringify(totals));

      // A save that fails as the tab closes is said at the next load.
      await page.evaluate(() => {
        IDBObjectStore.prototype.put = function() { throw new DOMException('the disk is full', 'QuotaExceededError'); };
      });
      await page.reload();
      await page.waitForFunction(() => /^Your last session could not be saved: the disk is full/.test(
        document.getElementById('message').textContent), { timeout: 60000 });
      check(true, 'a failed save at a tab close is said at the next load');
      await h.resting(page);
      await page.screenshot({ path: path.join(out, 'unsaved-last-session.png') });
      await key(page, 'Enter');
      const after = await page.evaluate(() => ({ box: document.getElementById('message').hidden,
                                                 line: document.getElementById('note').textContent }));
      check(after.box && /could not be saved/.test(after.line),
            'the first key takes the box away, the page keeps the line', JSON.stringify(after));
      await page.close();

      // No IndexedDB at all: said, and the program runs.
      const bare = await browser.createBrowserContext();
      page = await h.openPage(bare);
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'indexedDB', { get: () => undefined });
      });
      await page.goto(server.url);
      await toMainMenu(page);
      const said = await page.$eval('#note', (e) => e.textContent);
      check(/runs without saving/.test(said), 'without IndexedDB the page says Quillkey runs unsaved, and it runs', said);
      await page.screenshot({ path: path.join(out, 'no-indexeddb.png') });
      await bare.close();
    },

    // A phone: a touch screen only. The page says at once that keys are needed, and its bar
    // stays below the canvas, clear of the program's Exit button (top right).
    // The browser's keys and the program's: at the menu Tab reaches the page's buttons and
    // Ctrl+F stays the browser's find; in a lesson Ctrl+F, Ctrl+L and Ctrl+D are kept from the
    // browser and, with Tab, are the lesson's keys as on the desktop, while Cmd (Meta) with a
    // key is the system's, never a keystroke: the results page equals the replay's with the
    // same presses and no Cmd.
    'the browser\'s keys and the lesson\'s': async (browser) => {
      const page = await load(browser, server.url);
      await toMainMenu(page);
      await page.evaluate(() => {
        window.seenKeys = [];
        document.addEventListener('keydown', (e) => {
          if (/^(Key[FLDJ]|Tab)$/.test(e.code))
            window.seenKeys.push(`${e.ctrlKey ? 'Ctrl+' : ''}${e.metaKey ? 'Meta+' : ''}${e.code}` +
                                 (e.defaultPrevented ? ' kept' : ' given'));
        });
      });
      const withKey = async (modifier, code) => {
        await page.keyboard.down(modifier);
        await page.keyboard.press(code);
        await page.keyboard.up(modifier);
      };
      const seen = () => page.evaluate(() => window.seenKeys.splice(0).join(', '));
      await withKey('Control', 'KeyF');
      await page.keyboard.press('Tab');
      const inBar = await page.evaluate(() => !!document.activeElement.closest('#bar'));
      const atMenu = await seen();
      check(atMenu === 'Ctrl+KeyF given, Tab given' && inBar,
            'at the menu Ctrl+F is the browser\'s and Tab moves to the page\'s buttons', `${atMenu}; in the bar: ${inBar}`);
      await page.keyboard.press('Escape');  // the keys back to the program
      await startLesson(page);
      await reaches(page, expected.lesson, 'lesson 1 before its first key equals the replay\'s');
      for (const code of ['KeyF', 'KeyL', 'KeyD']) await withKey('Control', code);
      await withKey('Meta', 'KeyJ');
      await page.keyboard.press('Tab');
      const inLesson = await seen();
      check(inLesson === 'Ctrl+KeyF kept, Ctrl+KeyL kept, Ctrl+KeyD kept, Meta+KeyJ given, Tab kept',
            'in a lesson Ctrl+F, Ctrl+L, Ctrl+D and Tab are kept from the browser, Cmd+J is not', inLesson);
      await typeThrough(page);
      await h.resting(page, { timeout: 90000 });
      compare(page, await h.canvasRgb(page), expected.refused,
              'the results page equals the replay\'s with Ctrl+F, Ctrl+L, Ctrl+D and Tab (Cmd+J was no keystroke)',
              { except: clockFigures.results });
    },

    // A browser whose layout map is the German keyboard's (each key's character without
    // modifiers, as getLayoutMap gives it): the page takes that keyboard for the computer's,
    // as the desktop takes the system's, and lesson 1 is the German course's on a German
    // keyboard, as the replay on a German system shows it.
    'the browser\'s layout map': async (browser) => {
      const page = await h.openPage(browser);
      await page.evaluateOnNewDocument((entries) => {
        const map = new Map(entries);
        Object.defineProperty(navigator, 'keyboard',
                              { value: { getLayoutMap: () => Promise.resolve(map) }, configurable: true });
      }, layoutMapOf(path.join(source, 'content/keyboards/de.kbd')));
      await page.goto(server.url);
      await toMainMenu(page);
      await startLesson(page);
      await reaches(page, expected.german, 'with a German layout map lesson 1 is the German course\'s on the German keyboard');
      await page.screenshot({ path: path.join(out, 'german-layout-map.png') });
    },

    'a phone': async (browser) => {
      const page = await h.openPage(browser);
      await page.emulate({ viewport: { width: 390, height: 844, isMobile: true, hasTouch: true },
                           userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
      await page.goto(server.url);
      await h.resting(page);
      const seen = await page.evaluate(() => {
        const note = document.getElementById('note'), bar = document.getElementById('bar').getBoundingClientRect();
        const canvas = document.getElementById('screen').getBoundingClientRect();
        return { note: note.hidden ? '' : note.textContent, barTop: bar.top, canvasBottom: canvas.bottom };
      });
      check(/typed on a keyboard/.test(seen.note) && seen.barTop >= seen.canvasBottom,
            'on a phone the page says a keyboard is needed, its bar below the canvas', JSON.stringify(seen));
      await page.screenshot({ path: path.join(out, 'phone.png') });
    },

    // A damaged settings file in the browser's storage: the line the desktop prints before
    // the window opens goes to the console and to the page.
    'a damaged settings file': async (browser) => {
      const page = await load(browser, `${server.url}blank.html`);
      await storeFile(page, 'KEYRIX.DAT', [1, 2, 3, 4, 5]);
      await page.goto(server.url);
      await page.waitForFunction(() => /Error -6001 \[tp20:\d+\]/.test(document.getElementById('message').textContent),
                                 { timeout: 60000 });
      const line = page.lines.find((l) => /^Error -6001 \[tp20:\d+\]$/.test(l));
      check(line !== undefined, 'a damaged settings file: the error line on the console and the page', line);
      await page.screenshot({ path: path.join(out, 'damaged-settings.png') });
    },

    // The page carries no generated course, only the word tables: the English course of the
    // German keyboard is made in the page when the learner's settings ask for it, and its
    // Lesson list is the desktop's.
    'a course made in the page': async (browser) => {
      const page = await load(browser, `${server.url}blank.html`);
      await storeFile(page, 'QUILLKEY.INI', Buffer.from(germanEnglish));
      await page.goto(server.url);
      await toMainMenu(page);
      const made = page.lines.find((l) => /^CDEEN\.GXL made in \d+ ms$/.test(l));
      check(made !== undefined, 'the English course of the German keyboard is made in the page', made);
      // The page's file system holds it as the desktop build made it, byte for byte.
      const inPage = Buffer.from(await page.evaluate(() => {
        const b = FS.readFile('/quillkey/CDEEN.GXL');
        let text = '';
        for (let i = 0; i < b.length; ++i) text += String.fromCharCode(b[i]);
        return btoa(text);
      }), 'base64');
      const built = fs.readFileSync(path.join(path.dirname(replay), 'CDEEN.GXL'));
      check(inPage.equals(built), 'the course made in the page is the build\'s CDEEN.GXL',
            `${inPage.length} bytes, the build's ${built.length}`);
      check(sameWithin(expected.germanEnglish, handWrittenList, listParts) !== '',
            'the replay\'s Lesson list of that course is not the hand-written course\'s');
      await step(page, ['ArrowDown', 'Enter']);
      await reaches(page, expected.germanEnglish,
                    'German keyboard, Course "In English": the Lesson list equals the replay\'s',
                    { within: listParts });
      await page.screenshot({ path: path.join(out, 'lesson-list-de-english.png') });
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
    // --only TEXT runs the groups whose name holds TEXT (while working on one).
    const only = process.argv.includes('--only') ? process.argv[process.argv.indexOf('--only') + 1] : '';
    const chosen = Object.entries(groups).filter(([name]) => name.includes(only));
    const ran = await Promise.allSettled(chosen.map(async ([name, steps]) => {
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
