// How the page reaches a browser, in a real headless Chromium: the server
// sends each file compressed as the request allows, the panel is drawn
// while the start button still waits and the progress bar has counted the
// whole program, a file far too large for a program is refused without
// being read into memory, a share link carries the current sound to
// another browser (and a damaged one changes nothing), and the page
// installs and plays again with its server gone. Run by
// tests/web/run-browser-tests.sh.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

import {
  factoryBankFile, firstSounding, kBound, kRate, pageUrl, renderOnPc, sameImage, sleep, startServer, waitFor,
  withSession,
} from './browser-session.mjs';

const webBuild = process.env.SYNTH_WEB_BUILD;
const bounded = { timeout: 5 * kBound };
const firstVisit = renderOnPc('');
const kCutoffKnob = { x: 158 + 8, y: 64 + 8 };
const kSaveButton = { x: 250 + 8, y: 228 + 4 };
const kProgramBytes = 208;

function get(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

function decoded(response) {
  const encoding = response.headers['content-encoding'];
  if (encoding === 'br') return zlib.brotliDecompressSync(response.body);
  if (encoding === 'gzip') return zlib.gunzipSync(response.body);
  assert.equal(encoding, undefined, 'an encoding the request did not allow');
  return response.body;
}

test('the server sends each file in the encoding the request accepts, the same bytes once decoded', bounded,
  async () => {
    const cases = [
      // Accept-Encoding, the encoding expected
      ['gzip, deflate, br', 'br'],
      ['gzip', 'gzip'],
      ['br;q=0, gzip', 'gzip'],
      ['gzip;q=0, br;q=0.5', 'br'],
      ['*', 'br'],
      ['*, br;q=0', 'gzip'],
      ['identity', undefined],
      [undefined, undefined],
    ];
    const files = [
      ['synth-float.wasm', 'synth-float.wasm', 'application/wasm'],
      ['synth-worklet.wasm', 'synth-worklet.wasm', 'application/wasm'],
      ['worklet.js', 'worklet.js', 'text/javascript'],
      ['', 'index.html', 'text/html; charset=utf-8'],
      ['sw.js', 'sw.js', 'text/javascript'],
      ['manifest.webmanifest', 'manifest.webmanifest', 'application/manifest+json'],
    ];
    const wrong = [];
    for (const [name, file, type] of files) {
      const bytes = fs.readFileSync(path.join(webBuild, file));
      for (const [accept, expected] of cases) {
        const what = `/${name} with Accept-Encoding ${accept ?? '(none)'}`;
        const response = await get(pageUrl + name, accept === undefined ? {} : { 'Accept-Encoding': accept });
        if (response.status !== 200) { wrong.push(`${what}: HTTP ${response.status}`); continue; }
        if (response.headers['content-encoding'] !== expected) {
          wrong.push(`${what}: ${response.headers['content-encoding'] ?? 'no encoding'}, not ${expected ?? 'none'}`);
        }
        if (response.headers.vary !== 'Accept-Encoding') wrong.push(`${what}: Vary ${response.headers.vary}`);
        if (response.headers['content-type'] !== type) wrong.push(`${what}: ${response.headers['content-type']}`);
        if (Number(response.headers['content-length']) !== response.body.length) {
          wrong.push(`${what}: Content-Length ${response.headers['content-length']} for ${response.body.length}`);
        }
        if (!decoded(response).equals(bytes)) wrong.push(`${what}: not the bytes of ${file} once decoded`);
      }
    }
    // Compressed, the program is far smaller; and a browser that has it is
    // told that it has not changed.
    const wasm = await get(pageUrl + 'synth-float.wasm', { 'Accept-Encoding': 'br' });
    assert.ok(wasm.body.length < 0.5 * fs.statSync(path.join(webBuild, 'synth-float.wasm')).size,
      `brotli leaves ${wasm.body.length} bytes of the program`);
    const again = await get(pageUrl + 'synth-float.wasm',
      { 'Accept-Encoding': 'br', 'If-Modified-Since': wasm.headers['last-modified'] });
    if (again.status !== 304 || again.body.length !== 0) wrong.push(`a second fetch: HTTP ${again.status}`);
    assert.deepEqual(wrong, [], 'answers unlike the request');
  });

test('the panel is drawn before Start, after a progress bar that counted the whole program', bounded, async () => {
  await withSession('before-start', async (session) => {
    const page = session.page;
    await session.open();
    await waitFor(() => page.evaluate(() => window.synthTest.panelShown()), 'no panel drawn before Start');
    assert.ok(await page.isVisible('#start'), 'the start button is gone before the click');
    await session.waitForCanvas(firstVisit.panel, 'before-start');
    const bar = await page.evaluate(() => {
      const b = document.getElementById('loading');
      return { hidden: b.hidden, value: b.value, max: b.max };
    });
    const wasm = fs.statSync(path.join(webBuild, 'synth-float.wasm')).size;
    assert.deepEqual(bar, { hidden: true, value: wasm, max: wasm }, 'the progress bar once loaded');
    // Nothing plays before the click.
    assert.equal(await page.evaluate(() => window.synthTest.ready()), false, 'the synth runs before Start');
    await session.start({ opened: true });
    await session.waitForCanvas(firstVisit.panel, 'after-start');
    assert.deepEqual(session.problems, [], 'the page reported problems');
  });
});

test('a 200 MB file is refused unread, the program\'s memory grown by less than 1 MB', bounded, async () => {
  await withSession('large-file', async (session) => {
    const page = session.page;
    await session.start();
    const before = await page.evaluate(() => window.synthTest.heapBytes());
    // The file is made in the page: 200 parts of the same megabyte.
    await page.evaluate(() => {
      const megabyte = new Uint8Array(1 << 20);
      const file = new File(Array(200).fill(megabyte), 'huge.QRB');
      const chosen = new DataTransfer();
      chosen.items.add(file);
      const input = document.getElementById('load');
      input.files = chosen.files;
      input.dispatchEvent(new Event('change'));
    });
    const message = await waitFor(async () => {
      const text = await page.textContent('#slot-message');
      return text.includes('huge.QRB') ? text : undefined;
    }, 'no message for the large file');
    const after = await page.evaluate(() => window.synthTest.heapBytes());
    console.log(`${message} Memory ${before} bytes before, ${after} after.`);
    assert.ok(after - before < 1 << 20, `the program's memory grew from ${before} to ${after} bytes`);
    assert.match(message, /209715200 bytes, and a program file has at most 41028; slot 0 is unchanged/);
    assert.ok((await session.slotFile(0)).equals(fs.readFileSync(factoryBankFile(0))), 'slot 0 changed');
  });
});

// The current sound's program file, as the page shares it.
function currentProgram(page) {
  return page.evaluate(() => Array.from(FS.readFile(UTF8ToString(Module._synthCurrentProgram()))))
    .then((bytes) => Buffer.from(bytes));
}

test('a share link carries the current sound to another browser, which plays it and keeps its slots', bounded,
  async () => {
    let link, shared;
    await withSession('share-from', async (session) => {
      const page = session.page;
      await session.start();
      await session.drag(kCutoffKnob.x, kCutoffKnob.y, 0, -30);
      await waitFor(async () => !sameImage(await session.canvasPixels(), firstVisit.panel), 'the knob did not turn');
      await page.click('#share');
      link = await waitFor(async () => (await page.inputValue('#share-link')) || undefined, 'no link shown');
      shared = await currentProgram(page);
    });
    const url = new URL(link);
    assert.equal(url.origin + url.pathname, pageUrl, 'the link is not to the page');
    assert.match(url.hash, /^#program=[A-Za-z0-9_-]+$/);
    const carried = Buffer.from(url.hash.slice('#program='.length), 'base64url');
    assert.equal(carried.length, kProgramBytes);
    assert.ok(carried.equals(shared), 'the link does not carry the current program');
    const factory = fs.readFileSync(factoryBankFile(0));
    assert.notDeepEqual(carried.subarray(8, 12), factory.subarray(8, 12), 'the turned cutoff is not in the link');

    await withSession('share-to', async (session) => {
      const page = session.page;
      await session.open({ url: link });
      await waitFor(async () => (await page.textContent('#share-message')).includes('plays'),
        async () => `the link's sound does not play: ${await page.textContent('#share-message')}`);
      // Before Start nothing has run: the sound is the link's to the byte.
      assert.ok((await currentProgram(page)).equals(carried), 'the current program is not the link\'s');
      assert.ok(!sameImage(await session.canvasPixels(), firstVisit.panel), 'the panel shows slot 0, not the link');
      assert.ok((await session.slotFile(0)).equals(factory), 'the link replaced slot 0 on opening');
      await session.start({ opened: true });
      const saves = await page.evaluate(() => window.synthTest.savesStored());
      await session.click(kSaveButton.x, kSaveButton.y);
      await waitFor(async () => (await page.evaluate(() => window.synthTest.savesStored())) > saves,
        'SAVE was not stored');
      // The synth's own values (the first block) as the link had them; the
      // rest holds what the engine was doing at the moment.
      const saved = await session.slotFile(0);
      assert.ok(saved.subarray(0, 44).equals(carried.subarray(0, 44)), 'SAVE did not store the link\'s sound');
      assert.deepEqual(session.problems, [], 'the page reported problems');
    });
  });

test('a damaged share link gets a message and changes nothing', bounded, async () => {
  const factory = fs.readFileSync(factoryBankFile(0));
  const notANumber = Buffer.from(factory);
  notANumber.writeUInt32LE(0x7fc00000, 8);  // the cutoff a NaN
  const cases = [
    ['a program cut short', factory.subarray(0, 100).toString('base64url'), /damaged \(.+\)/],
    ['a NaN in a field', notANumber.toString('base64url'), /damaged \(.+\)/],
    ['not base64url', 'no+program/here', /damaged \(not base64url\)/],
    ['a stray escape', 'AAAA%E0%A4%A', /damaged \(not base64url\)/],
    ['far too long', Buffer.alloc(50000).toString('base64url'), /50000 bytes, and a program file has at most 41028/],
  ];
  await withSession('share-damaged', async (session) => {
    const page = session.page;
    await session.open();
    await waitFor(() => page.evaluate(() => window.synthTest.panelShown()), 'no panel drawn');
    const untouched = await currentProgram(page);
    for (const [what, text, expected] of cases) {
      await page.goto('about:blank');
      await session.open({ url: `${pageUrl}#program=${text}` });
      const message = await waitFor(async () => (await page.textContent('#share-message')) || undefined,
        `${what}: no message`);
      assert.match(message, expected, what);
      assert.match(message, /the sound and the slots are as they were/, what);
      assert.ok((await currentProgram(page)).equals(untouched), `${what}: the sound changed`);
      await session.waitForCanvas(firstVisit.panel, 'share-damaged');
      assert.ok((await session.slotFile(0)).equals(factory), `${what}: slot 0 changed`);
    }
    assert.deepEqual(session.problems, [], 'the page reported problems');
  });
});

test('the page installs, and after a first visit opens and plays with its server gone', bounded, async () => {
  const server = await startServer();
  try {
    await withSession('offline', async (session) => {
      const page = session.page;
      await session.start();
      await waitFor(() => page.evaluate(() => navigator.serviceWorker.controller !== null),
        'no service worker controls the page');
      const cdp = await session.context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'Chromium would not install the page');

      await server.stop();
      await session.context.setOffline(true);
      await session.start({ reload: true });
      await session.waitForCanvas(firstVisit.panel, 'offline');
      await page.evaluate(() => document.getElementById('canvas').focus());
      await page.evaluate(() => window.synthTest.startRecording());
      await page.keyboard.down('Space');
      await sleep(300);
      await page.keyboard.up('Space');
      await waitFor(async () => firstSounding(await page.evaluate(() => Array.from(window.synthTest.recording()))) >= 0,
        'no sound from Space with the server gone');
      const pageErrors = session.problems.filter((p) => p.startsWith('page error'));
      assert.deepEqual(pageErrors, [], 'page errors offline');
    }, { url: server.url });
  } finally {
    await server.stop();
  }
});
