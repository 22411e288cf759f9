// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser tests and the benchmark share: a static file server for the built folder
// (the tests' own, any static server does), the system's Chromium through puppeteer-core with
// a fresh profile, and waits on the page's program.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png',
};

// Serves `dir` on 127.0.0.1 at a free port, gzip-compressed when the browser asks (as a real
// server would, so the download size is the compressed one); with `bytesPerSecond`, at that
// pace (a slow link). Resolves to { url, close, sent }.
export function serve(dir, extra = {}, { bytesPerSecond = 0 } = {}) {
  const sent = { bytes: 0 };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (extra[name]) {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(extra[name]);
      return;
    }
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(dir)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    let body = fs.readFileSync(file);
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-store' };
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, { level: 9 });
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;  // the download's progress has its total
    sent.bytes += body.length;
    res.writeHead(200, headers);
    if (!bytesPerSecond) {
      res.end(body);
      return;
    }
    const chunk = Math.max(1, Math.round(bytesPerSecond / 20));  // 20 pieces a second
    const next = (at) => {
      if (res.destroyed) return;
      if (at + chunk >= body.length) return res.end(body.subarray(at));
      res.write(body.subarray(at, at + chunk));
      setTimeout(() => next(at + chunk), 50);
    };
    next(0);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, sent,
                close: () => new Promise((r) => {
                  server.close(r);
                  server.closeAllConnections();  // the network is off at once
                }) });
    });
  });
}

export function chromiumPath() {
  for (const p of [process.env.CHROMIUM, process.env.PUPPETEER_EXECUTABLE_PATH,
                   '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('no Chromium found (set CHROMIUM)');
}

// A headless Chromium with a profile of its own, offline apart from our server. With
// `profile` (a folder) the profile is that one and stays: a browser killed and started again.
export async function launch({ profile: kept = null } = {}) {
  const profile = kept || fs.mkdtempSync(path.join(os.tmpdir(), 'quillkey-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--autoplay-policy=no-user-gesture-required', '--mute-audio',
                `--user-data-dir=${profile}`, '--window-size=1100,860'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: false, args,
                                           defaultViewport: { width: 1100, height: 860 } });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    if (!kept) fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page whose console lines are kept (errors echoed at once).
export async function openPage(browser) {
  const page = await browser.newPage();
  // Waits are bounds, not measures: a loaded machine (a suite run on two cores) is slow.
  page.setDefaultTimeout(90000);
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error') console.log(`  [page console] ${m.text()}`);
  });
  page.on('pageerror', (e) => console.log(`  [page error] ${e.message}`));
  return page;
}

// Waits until the program waits without a timeout (nothing can change until an event) with
// at least `presents` canvas updates made, and stays so for `settleMs` (a screen can rest for a
// moment on its way to the next one, whose menu would drop a key sent then).
export async function resting(page, { presents = 1, timeout = 60000, settleMs = 250 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    await page.waitForFunction(
      (n) => window.Module && Module.quillkeyState && Module.quillkeyState().resting &&
             Module.quillkeyState().presents >= n,
      { timeout: Math.max(1, end - Date.now()), polling: 20 }, presents);
    const seen = await page.evaluate(() => Module.quillkeyState().presents);
    await new Promise((r) => setTimeout(r, settleMs));
    const now = await page.evaluate(() => Module.quillkeyState());
    if (now.resting && now.presents === seen) return;
    if (Date.now() > end) throw new Error('the program did not come to rest');
  }
}

export async function presents(page) {
  return page.evaluate(() => Module.quillkeyState().presents);
}

// The canvas's RGB bytes (the framebuffer through the palette), with its size.
export async function canvasRgb(page) {
  const { w, h, data } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { w: c.width, h: c.height, data: btoa(s) };
  });
  return { w, h, rgb: Buffer.from(data, 'base64') };
}

// An 8-bit paletted, RGB or RGBA PNG (the replay's snapshots, the browser's screenshots) as
// RGB bytes.
export function pngRgb(file) {
  const b = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  let pos = 8, w = 0, h = 0, depth = 0, type = 0, palette = null;
  const idat = [];
  while (pos < b.length) {
    const len = b.readUInt32BE(pos), kind = b.toString('latin1', pos + 4, pos + 8);
    const body = b.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      w = body.readUInt32BE(0), h = body.readUInt32BE(4), depth = body[8], type = body[9];
      if (body[12] !== 0) throw new Error(`${file}: interlaced`);
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  if (depth !== 8 || ![2, 3, 6].includes(type)) throw new Error(`${file}: type ${type}/${depth}`);
  const bpp = { 2: 3, 3: 1, 6: 4 }[type], stride = w * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = Buffer.alloc(stride * h);
  for (let y = 0; y < h; ++y) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride), prev = y ? rows.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? out[i - bpp] : 0, up = prev ? prev[i] : 0, c = prev && i >= bpp ? prev[i - bpp] : 0;
      let v = src[i];
      if (f === 1) v += a;
      else if (f === 2) v += up;
      else if (f === 3) v += (a + up) >> 1;
      else if (f === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      out[i] = v & 0xFF;
    }
  }
  if (type === 2) return { w, h, rgb: rows };
  if (type === 6) {
    const rgb = Buffer.alloc(w * h * 3);
    for (let i = 0; i < w * h; ++i) rows.copy(rgb, i * 3, i * 4, i * 4 + 3);
    return { w, h, rgb };
  }
  const rgb = Buffer.alloc(w * h * 3);
  for (let i = 0; i < w * h; ++i) palette.copy(rgb, i * 3, rows[i] * 3, rows[i] * 3 + 3);
  return { w, h, rgb };
}

// The box around the pixels where two frames of the same size differ, or null.
export function differingBox(a, b) {
  if (a.w !== b.w || a.h !== b.h) return { size: `${a.w}x${a.h} against ${b.w}x${b.h}` };
  let box = null, count = 0;
  for (let y = 0; y < a.h; ++y) {
    for (let x = 0; x < a.w; ++x) {
      const i = (y * a.w + x) * 3;
      if (a.rgb[i] === b.rgb[i] && a.rgb[i + 1] === b.rgb[i + 1] && a.rgb[i + 2] === b.rgb[i + 2]) continue;
      ++count;
      if (!box) box = { x0: x, y0: y, x1: x, y1: y };
      box.x0 = Math.min(box.x0, x), box.x1 = Math.max(box.x1, x);
      box.y0 = Math.min(box.y0, y), box.y1 = Math.max(box.y1, y);
    }
  }
  return box && { ...box, count };
}
