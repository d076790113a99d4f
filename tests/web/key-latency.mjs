// A measurement, not a test: how long a key of the page takes to sound, in
// the audio context's own time, and whether a busy main thread leaves a
// hole in a held note. Each time, the page posts a mark to its audio
// worklet and at once sends the key S down (as keyboard.js takes it from
// the document); the worklet answers the mark with the frame it is at, and
// the key's latency is from that frame to the first sample of the note in
// the worklet's recording. The device's own output latency comes on top:
// the context's baseLatency and outputLatency are printed with it.
//   node tests/web/key-latency.mjs URL NODE_MODULES [TIMES] [BUSY_MS ...]
// e.g. node tests/web/key-latency.mjs http://127.0.0.1:8080/ build-web/browser-tests 20 60 100 200
// NODE_MODULES: where run-browser-tests.sh installed playwright-core.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const [url, modules, timesText = '20', ...busyTexts] = process.argv.slice(2);
if (!url || !modules) {
  console.error('usage: node tests/web/key-latency.mjs URL NODE_MODULES [TIMES] [BUSY_MS ...]');
  process.exit(2);
}
const { chromium } = createRequire(path.join(path.resolve(modules), 'package.json'))('playwright-core');
const kRate = 44100;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, what) {
  for (const end = Date.now() + 60000; Date.now() < end; await sleep(20)) if (await check()) return;
  throw new Error(what);
}

const key = (type) => document.dispatchEvent(new KeyboardEvent(type, { code: 'KeyS', key: 's', bubbles: true }));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'synth-key-latency-'));
const args = ['--headless=new'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.SYNTH_CHROMIUM || '/usr/bin/chromium', headless: false, args });
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  await page.click('#start');
  await until(() => page.evaluate(() => window.synthTest.ready()), 'the page did not start');
  await page.evaluate(() => window.synthTest.startRecording());
  await until(async () => (await page.evaluate(() => window.synthTest.recording().length)) > kRate / 5,
    'no recording');
  console.log('the context:', JSON.stringify(await page.evaluate(() => window.synthTest.audioLatency())));

  const latencies = [];
  for (let i = 0; i < Number(timesText); ++i) {
    const n = await page.evaluate(`(${((k) => { const n = window.synthTest.mark(); k('keydown'); return n; }).toString()})(${key.toString()})`);
    let sounded = -1;
    await until(async () => {
      const [marked, first, s] = await page.evaluate((n) =>
        [window.synthTest.marked(n), window.synthTest.recordingFrame(), Array.from(window.synthTest.recording())], n);
      if (marked < 0) return false;
      for (let j = Math.max(0, marked - first); j < s.length; ++j) {
        if (s[j] !== 0) {
          sounded = first + j - marked;
          return true;
        }
      }
      return false;
    }, 'the key did not sound');
    latencies.push((1000 * sounded) / kRate);
    await page.evaluate(`(${key.toString()})('keyup')`);
    // Its release ends in silence before the next.
    await sleep(600);
    await page.evaluate(() => window.synthTest.startRecording());
    await sleep(100);
  }
  latencies.sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  console.log(`key to first sample: ${latencies.length} times, ${at(0).toFixed(1)} ms at least, ` +
    `${at(0.5).toFixed(1)} median, ${latencies[latencies.length - 1].toFixed(1)} at most`);

  for (const busyText of busyTexts) {
    const busy = Number(busyText);
    await page.evaluate(() => window.synthTest.startRecording());
    await sleep(100);
    await page.evaluate(`(${key.toString()})('keydown')`);
    await sleep(200);
    await page.evaluate((ms) => { const end = performance.now() + ms; while (performance.now() < end) { /* busy */ } }, busy);
    await sleep(200);
    await page.evaluate(`(${key.toString()})('keyup')`);
    await sleep(100);
    const [s, missed] = await page.evaluate(() =>
      [Array.from(window.synthTest.recording()), window.synthTest.recordingFramesMissed()]);
    const first = s.findIndex((v) => v !== 0);
    let last = s.length - 1;
    while (last > first && s[last] === 0) --last;
    let longest = 0, run = 0;
    for (let j = first; j <= last; ++j) longest = Math.max(longest, (run = s[j] === 0 ? run + 1 : 0));
    console.log(`${busy} ms busy while a note is held: the longest run of zero samples in it ${longest} ` +
      `(${((1000 * longest) / kRate).toFixed(1)} ms), ${missed} frames missing between the blocks`);
  }
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
