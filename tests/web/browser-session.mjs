// What the browser tests share: a headless Chromium with a profile of its
// own, the page opened and started as a user starts it, the canvas read
// back, the PC renderer's panel snapshots and program files to compare
// with, a PNG decoder for them, and the pitch of a recording.
//
// Set by tests/web/run-browser-tests.sh:
//   SYNTH_WEB_URL           the page's server, e.g. http://127.0.0.1:PORT/
//   SYNTH_PC_BUILD          the PC build (tools/synth-render-float, presets/float)
//   SYNTH_WEB_RESULTS       where a failing test keeps its images and files
//   SYNTH_WEB_NODE_MODULES  the directory that npm ci installed playwright-core in
//   SYNTH_CHROMIUM          the Chromium to run (default /usr/bin/chromium, Debian's)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests with tests/web/run-browser-tests.sh`);
  return value;
}

export const pageUrl = setting('SYNTH_WEB_URL');
export const pcBuild = setting('SYNTH_PC_BUILD');
export const resultsDir = setting('SYNTH_WEB_RESULTS');
const { chromium } = createRequire(path.join(setting('SYNTH_WEB_NODE_MODULES'), 'package.json'))('playwright-core');

export const kWidth = 320;
export const kHeight = 240;
export const kRate = 44100;

// Every wait below is for a condition, bounded generously: the machine may
// have every core busy, and a wasm module compiles slowly then.
export const kBound = 60_000;

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls check() until it returns something other than undefined/false, and
// returns that; throws with what() after bound ms.
export async function waitFor(check, what, bound = kBound, step = 50) {
  const end = Date.now() + bound;
  for (;;) {
    const result = await check();
    if (result !== undefined && result !== false) return result;
    if (Date.now() >= end) {
      throw new Error(`${typeof what === 'function' ? await what() : what} (after ${bound / 1000} s)`);
    }
    await sleep(step);
  }
}

// A headless Chromium with a user-data directory of its own, fresh for each
// session so that IndexedDB starts empty; a session keeps it across reloads
// of its page. It records every request the page makes and every console
// error, page error, failed request and error response.
//
// Playwright's own headless switch is left off so that the flags are ours:
// --headless=new, and no --mute-audio. Web Audio needs no flag here: with no
// sound card (and no sound server) Chromium's audio output falls back to a
// fake stream that a timer drives at the real rate, so the AudioContext
// runs and its clock advances in real time (measured on this machine: 2.07
// s of context time and 90,112 samples processed in 2.02 s).
export class BrowserSession {
  // url: the page, by default the one of the tests' server; the rest is
  // the screen to emulate, { viewport, deviceScaleFactor, hasTouch,
  // isMobile } as Playwright takes them (a 1280 x 900 desktop by default),
  // and chromiumArgs, more of Chromium's command line.
  static async open(name, { url = pageUrl, ...device } = {}) {
    const session = new BrowserSession(name, url, device);
    await session.launch();
    return session;
  }

  constructor(name, url = pageUrl, device = {}) {
    this.name = name;
    this.url = url;
    const { chromiumArgs = [], ...screen } = device;
    this.device = screen;
    this.chromiumArgs = chromiumArgs;
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'synth-web-profile-'));
    this.origin = new URL(url).origin;
    this.requests = [];  // every URL the page asked for
    this.elsewhere = [];  // the ones not on the local server, refused
    this.problems = [];  // console errors, page errors, failed requests
  }

  async launch() {
    const args = ['--headless=new'];
    // Chromium's sandbox cannot start as root; elsewhere it stays on.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push(...this.chromiumArgs);
    this.context = await chromium.launchPersistentContext(this.profile, {
      executablePath: process.env.SYNTH_CHROMIUM || '/usr/bin/chromium',
      headless: false,
      args,
      viewport: { width: 1280, height: 900 },
      ...this.device,
      timeout: kBound,
    });
    // Nothing may come from elsewhere: such a request is noted and refused,
    // so a page that needed the network fails here as it would offline.
    await this.context.route('**/*', (route) => {
      const url = route.request().url();
      if (new URL(url).origin === this.origin) return route.continue();
      this.elsewhere.push(url);
      return route.abort('internetdisconnected');
    });
    this.context.on('request', (request) => this.requests.push(request.url()));
    this.context.on('requestfailed', (request) =>
      this.problems.push(`request failed: ${request.url()}: ${request.failure()?.errorText}`));
    this.context.on('response', (response) => {
      if (response.status() >= 400) this.problems.push(`HTTP ${response.status()}: ${response.url()}`);
    });
    this.page = this.context.pages()[0] ?? (await this.context.newPage());
    this.page.on('console', (message) => {
      if (message.type() === 'error') this.problems.push(`console error: ${message.text()}`);
    });
    this.page.on('pageerror', (error) => this.problems.push(`page error: ${error.message}`));
  }

  async close() {
    await this.context?.close();
    // Chromium's last processes may still write into the profile for a
    // moment after the context has closed (on a loaded machine a removal
    // met a directory refilled under it): node tries again, waiting a
    // little longer each time (up to about 20 s in all).
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }

  // The page loaded (or reloaded), its address the session's or url.
  async open({ reload = false, url = this.url } = {}) {
    const page = this.page;
    if (reload) await page.reload({ timeout: kBound });
    else await page.goto(url, { timeout: kBound });
    await page.waitForFunction(() => typeof window.synthTest === 'object', null, { timeout: kBound });
  }

  // ... and started as a user starts it: a mouse click on #start, which
  // then goes away; ready once the program's first frame is on the canvas.
  async start({ reload = false, url = this.url, opened = false } = {}) {
    const page = this.page;
    if (!opened) await this.open({ reload, url });
    await page.click('#start', { timeout: kBound });
    await waitFor(() => page.evaluate(() => window.synthTest.ready()),
      'synthTest.ready() is still false after the click on #start');
    await waitFor(async () => !(await page.isVisible('#start')), '#start is still shown after the program started');
  }

  // Lets the started program run until its audio callback has produced a
  // fifth of a second, so that what it does after its start is seen too.
  async runAWhile() {
    const page = this.page;
    await page.evaluate(() => window.synthTest.startRecording());
    await waitFor(async () => (await page.evaluate(() => window.synthTest.recording().length)) >= kRate / 5,
      'the audio callback produced no fifth of a second after the start', kBound, 50);
  }

  // The canvas's pixels, RGBA, as drawn (read through a copy, so a canvas
  // of any context type can be read).
  async canvasPixels() {
    const { width, height, base64 } = await this.page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      const g = copy.getContext('2d');
      g.drawImage(canvas, 0, 0);
      const bytes = g.getImageData(0, 0, copy.width, copy.height).data;
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { width: canvas.width, height: canvas.height, base64: btoa(text) };
    });
    return { width, height, data: Buffer.from(base64, 'base64') };
  }

  // Waits until the canvas shows expected (an image of decodePng's form);
  // when it does not within the bound, keeps the last canvas and expected
  // as NAME-canvas.png and NAME-expected.png in the results and fails
  // with the first differing pixel and both colours.
  async waitForCanvas(expected, name, bound = kBound) {
    let last;
    try {
      await waitFor(async () => {
        last = await this.canvasPixels();
        return sameImage(last, expected);
      }, () => `the canvas does not show the ${name} panel: ${imageDifference(last, expected)}`, bound, 100);
    } catch (error) {
      fs.mkdirSync(resultsDir, { recursive: true });
      fs.writeFileSync(path.join(resultsDir, `${name}-canvas.png`), encodePng(last));
      fs.writeFileSync(path.join(resultsDir, `${name}-expected.png`), encodePng(expected));
      error.message += `\n  kept as ${path.join(resultsDir, name)}-canvas.png and -expected.png`;
      throw error;
    }
    return last;
  }

  // A panel pixel's position on the page, at the middle of the canvas pixel
  // it is scaled to.
  async pagePosition(x, y) {
    const box = await this.page.locator('#canvas').boundingBox();
    return { x: box.x + ((x + 0.5) * box.width) / kWidth, y: box.y + ((y + 0.5) * box.height) / kHeight };
  }

  async click(x, y) {
    const at = await this.pagePosition(x, y);
    await this.page.mouse.click(at.x, at.y);
  }

  // The mouse pressed at panel pixel (x, y), moved by (dx, dy) panel pixels
  // in steps, and let go.
  async drag(x, y, dx, dy) {
    const from = await this.pagePosition(x, y);
    const to = await this.pagePosition(x + dx, y + dy);
    const mouse = this.page.mouse;
    await mouse.move(from.x, from.y);
    await mouse.down();
    await mouse.move(to.x, to.y, { steps: 8 });
    await mouse.up();
  }

  // Fingers on the touchscreen, through Chromium's own touch input (the
  // page sees touch and pointer events as from a real screen): type is
  // touchStart or touchMove with every finger down after it, or touchEnd
  // with the fingers that go up (none: all of them); { id, x, y } in page
  // pixels.
  async touch(type, fingers) {
    this.cdp ??= await this.context.newCDPSession(this.page);
    await this.cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: fingers.map((f) => ({ id: f.id, x: f.x, y: f.y, radiusX: 1, radiusY: 1, force: 1 })) });
  }

  async slotFile(n) {
    const bytes = await this.page.evaluate((slot) => {
      const file = window.synthTest.slotFile(slot);
      return file === null ? null : Array.from(file);
    }, n);
    return bytes === null ? null : Buffer.from(bytes);
  }
}

// A server of the test's own for the web build (tools/web-serve.sh on a free
// port, in a process group of its own), for a test that cuts the page off
// its server: { url, stop() }, stop waiting until it has ended.
export async function startServer() {
  const serve = setting('SYNTH_WEB_SERVE');
  const server = spawn(serve, [setting('SYNTH_WEB_BUILD'), '--port', '0'],
    { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  const ended = new Promise((resolve) => server.once('exit', resolve));
  let said = '';
  server.stderr.on('data', (data) => { said += data; });
  const stop = async () => {
    try {
      process.kill(-server.pid, 'SIGTERM');
    } catch (e) {
      // already gone
    }
    await ended;
  };
  try {
    const url = await waitFor(() => said.match(/http:\/\/127\.0\.0\.1:[0-9]+\//)?.[0] ??
      (server.exitCode !== null ? Promise.reject(new Error(`${serve} ended: ${said}`)) : undefined),
      `${serve} said nothing of its port`);
    return { url, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// Runs body with a fresh session, closed afterwards whatever happens.
// options: { url, ...device }, as BrowserSession.open takes them.
export async function withSession(name, body, options = {}) {
  const session = await BrowserSession.open(name, options);
  try {
    return await body(session);
  } finally {
    await session.close();
  }
}

// --- the PC build's renderings ---

export function factoryBankFile(n) {
  return path.join(pcBuild, 'presets', 'float', `PRG${String(n).padStart(2, '0')}.QRB`);
}

// Runs score (text) with the PC's synth-render-float over a copy of the
// factory bank, as the page's first visit has it: the panel it then shows,
// the slot files it leaves and the sound (16-bit samples).
export function renderOnPc(score) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'synth-web-render-'));
  try {
    for (let n = 0; n < 16; ++n) fs.copyFileSync(factoryBankFile(n), path.join(dir, path.basename(factoryBankFile(n))));
    fs.writeFileSync(path.join(dir, 'score'), score);
    execFileSync(path.join(pcBuild, 'tools', 'synth-render-float'),
      ['--dir', dir, '--raw', '--snapshot', path.join(dir, 'panel.png'), '-o', path.join(dir, 'out.raw'),
        path.join(dir, 'score')],
      { stdio: ['ignore', 'ignore', 'inherit'] });
    const slots = [];
    for (let n = 0; n < 16; ++n) slots.push(fs.readFileSync(path.join(dir, path.basename(factoryBankFile(n)))));
    const raw = fs.readFileSync(path.join(dir, 'out.raw'));
    const sound = new Int16Array(raw.length >> 1);
    for (let i = 0; i < sound.length; ++i) sound[i] = raw.readInt16LE(2 * i);
    return { panel: decodePng(fs.readFileSync(path.join(dir, 'panel.png'))), slots, sound };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// --- images: { width, height, data: RGBA bytes } ---

export function sameImage(a, b) {
  return a.width === b.width && a.height === b.height && a.data.equals(b.data);
}

export function imageDifference(a, b) {
  if (!a) return 'no canvas read';
  if (a.width !== b.width || a.height !== b.height) return `${a.width} x ${a.height}, not ${b.width} x ${b.height}`;
  let count = 0;
  let first = -1;
  for (let i = 0; i < a.width * a.height; ++i) {
    if (a.data.compare(b.data, i * 4, i * 4 + 4, i * 4, i * 4 + 4) !== 0) {
      if (first < 0) first = i;
      ++count;
    }
  }
  if (first < 0) return 'the same';
  const colour = (img) => `rgba(${Array.from(img.data.subarray(first * 4, first * 4 + 4)).join(', ')})`;
  return `${count} pixels differ, the first at (${first % a.width}, ${Math.floor(first / a.width)}): ` +
    `${colour(a)} on the canvas, ${colour(b)} expected`;
}

// PNG decoding for what the renderer writes and more: 8-bit greyscale,
// RGB, palette (with tRNS) and RGBA, not interlaced. To RGBA.
export function decodePng(file) {
  assert.ok(file.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])), 'not a PNG file');
  let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  let palette = Buffer.alloc(0);
  let alpha = Buffer.alloc(0);
  const idat = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const kind = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      [depth, type] = [body[8], body[9]];
      interlace = body[12];
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'tRNS') alpha = body;
    else if (kind === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 6: 4 }[type];
  assert.ok(depth === 8 && channels && interlace === 0,
    `unsupported PNG: depth ${depth}, colour type ${type}, interlace ${interlace}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  const data = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    const s = rows.subarray(p * channels, (p + 1) * channels);
    let rgba;
    if (type === 3) {
      const i = s[0];
      rgba = [palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], i < alpha.length ? alpha[i] : 255];
    } else if (type === 0) rgba = [s[0], s[0], s[0], 255];
    else if (type === 2) rgba = [s[0], s[1], s[2], 255];
    else rgba = [s[0], s[1], s[2], s[3]];
    data.set(rgba, p * 4);
  }
  return { width, height, data };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An RGBA PNG of an image, to keep what a test saw.
export function encodePng(image) {
  const chunk = (kind, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(kind, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(image.width, 0);
  header.writeUInt32BE(image.height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const stride = image.width * 4;
  const rows = Buffer.alloc((stride + 1) * image.height);
  for (let y = 0; y < image.height; ++y) image.data.copy(rows, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// --- sound ---

// The fundamental of s[from, from + count) by normalised autocorrelation, as
// the desktop end-to-end test finds it: the first lag (30 .. 200 Hz) whose
// correlation comes near the best, so a multiple of the period is not taken
// for it, refined by a parabola. 0 when there is none.
export function fundamentalHz(s, from, count) {
  const shortest = Math.floor(kRate / 200), longest = Math.floor(kRate / 30);
  const r = new Float64Array(longest + 2);
  for (let lag = shortest - 1; lag <= longest + 1; ++lag) {
    let xy = 0, xx = 0, yy = 0;
    for (let i = from; i < from + count; ++i) {
      const a = s[i], b = s[i + lag];
      xy += a * b;
      xx += a * a;
      yy += b * b;
    }
    r[lag] = xx > 0 && yy > 0 ? xy / Math.sqrt(xx * yy) : 0;
  }
  let best = 0;
  for (let lag = shortest; lag <= longest; ++lag) best = Math.max(best, r[lag]);
  for (let lag = shortest; lag <= longest; ++lag) {
    if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const curve = r[lag - 1] - 2 * r[lag] + r[lag + 1];
      const shift = curve !== 0 ? (0.5 * (r[lag - 1] - r[lag + 1])) / curve : 0;
      return kRate / (lag + shift);
    }
  }
  return 0;
}

export function firstSounding(s) {
  return s.findIndex((v) => v !== 0);
}

export function lastSounding(s) {
  for (let i = s.length - 1; i >= 0; --i) if (s[i] !== 0) return i;
  return -1;
}

// Records what play() (an async function) makes sound: a tenth of a second
// of silence first, so that the tone's start stands clear of the
// recording's, then until a quarter of a second of silence has followed
// the last sound. Returns the samples and where the sound starts and ends
// (-1 for none); fails when there is none or it never ends.
export async function recordTone(session, play, what) {
  const page = session.page;
  const recorded = () => page.evaluate(() => Array.from(window.synthTest.recording()));
  await page.evaluate(() => window.synthTest.startRecording());
  await waitFor(async () => (await page.evaluate(() => window.synthTest.recording().length)) >= kRate / 10,
    'the recording stays below a tenth of a second');
  await play();
  let s = [];
  await waitFor(async () => {
    s = await recorded();
    const last = lastSounding(s);
    return last >= 0 && s.length >= last + kRate / 4;
  }, () => (firstSounding(s) < 0 ? `no sound in the recording after ${what}` : `the note goes on after ${what}`));
  return { s, first: firstSounding(s), last: lastSounding(s) };
}
