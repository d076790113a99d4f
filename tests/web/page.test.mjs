// The browser build's page in a real headless Chromium, used as a person
// uses it: the page loads and starts from a click on #start, the canvas
// shows the panel exactly as the PC's renderer draws it, Space plays note
// 24, the mouse turns a knob and clicks SAVE and the slot survives a
// reload, nothing is fetched from anywhere but the page's own server, a
// first visit has the factory bank, and Web MIDI inputs play the synth.
// Each test has a Chromium profile of its own, so IndexedDB starts empty.
// Run by tests/web/run-browser-tests.sh.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  decodePng, encodePng, factoryBankFile, firstSounding, fundamentalHz, imageDifference, kBound, kHeight, kRate,
  kWidth, lastSounding, renderOnPc, resultsDir, sameImage, sleep, waitFor, withSession,
} from './browser-session.mjs';

const kNote24Hz = 65.406;  // C2: Space plays both voices at octave 2, note 0
// The middles of the controls the tests use, in panel pixels: their
// top-left corners in controls/PanelControls.h, knobs 16 x 16, buttons 16 x 8.
const kCutoffKnob = { x: 158 + 8, y: 64 + 8 };
const kSaveButton = { x: 250 + 8, y: 228 + 4 };

// Fails unless file (null for none) holds expected's bytes; then both are
// kept in the results as NAME.QRB and NAME-expected.QRB.
function expectSameFile(file, expected, name, what) {
  if (file && file.equals(expected)) return;
  fs.mkdirSync(resultsDir, { recursive: true });
  const kept = path.join(resultsDir, name);
  fs.writeFileSync(`${kept}.QRB`, file ?? Buffer.alloc(0));
  fs.writeFileSync(`${kept}-expected.QRB`, expected);
  assert.fail(`${what}: ${file ? `${file.length} bytes` : 'no file'}, kept as ${kept}.QRB and -expected.QRB`);
}

// A test that hangs ends after its waits could all have run out.
const bounded = { timeout: 5 * kBound };

// The panel of a first visit: the factory bank, slot 0 shown.
const firstVisit = renderOnPc('');

test('the page loads and starts with no console error, page error or failed request', bounded, async () => {
  await withSession('load', async (session) => {
    await session.start();
    await session.runAWhile();
    assert.deepEqual(session.problems, [], 'the page reported problems');
  });
});

test('the canvas shows the first visit\'s panel pixel for pixel as the PC renderer draws it', bounded, async () => {
  await withSession('panel', async (session) => {
    await session.start();
    const size = await session.page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return [canvas.width, canvas.height];
    });
    assert.deepEqual(size, [320, 240], 'the canvas\'s own size');
    const canvas = await session.waitForCanvas(firstVisit.panel, 'first-visit');

    // On the page, scaled by a whole factor without smoothing: each screen
    // pixel a square of its own colour.
    const box = await session.page.locator('#canvas').boundingBox();
    const scale = box.width / kWidth;
    assert.ok(Number.isInteger(scale) && scale >= 1 && box.height === kHeight * scale,
      `the canvas shows as ${box.width} x ${box.height}`);
    // Its box may begin between two device pixels; it is drawn from the
    // nearest one.
    const shot = decodePng(await session.page.screenshot({
      clip: { x: Math.round(box.x), y: Math.round(box.y), width: box.width, height: box.height } }));
    const scaled = { width: shot.width, height: shot.height, data: Buffer.alloc(shot.data.length) };
    for (let y = 0; y < shot.height; ++y) {
      for (let x = 0; x < shot.width; ++x) {
        const from = (Math.floor(y / scale) * kWidth + Math.floor(x / scale)) * 4;
        canvas.data.copy(scaled.data, (y * shot.width + x) * 4, from, from + 4);
      }
    }
    if (!sameImage(shot, scaled)) {
      fs.mkdirSync(resultsDir, { recursive: true });
      fs.writeFileSync(path.join(resultsDir, 'scaled-shown.png'), encodePng(shot));
      fs.writeFileSync(path.join(resultsDir, 'scaled-expected.png'), encodePng(scaled));
      assert.fail(`the scaled canvas is not the screen's pixels ${scale} times: ${imageDifference(shot, scaled)} ` +
        `(kept as scaled-shown.png and scaled-expected.png in ${resultsDir})`);
    }
  });
});

test('every request the page makes goes to its own server', bounded, async () => {
  await withSession('offline', async (session) => {
    await session.start();
    await session.runAWhile();
    assert.deepEqual(session.elsewhere, [], 'requests to elsewhere (refused)');
    assert.ok(session.requests.length > 0, 'no request recorded at all');
  });
});

test('a first visit has the factory bank in slots 0 .. 15', bounded, async () => {
  await withSession('bank', async (session) => {
    await session.start();
    const wrong = [];
    for (let n = 0; n < 16; ++n) {
      const file = await session.slotFile(n);
      const factory = fs.readFileSync(factoryBankFile(n));
      if (file === null) wrong.push(`slot ${n}: no file`);
      else if (!file.equals(factory)) wrong.push(`slot ${n}: ${file.length} bytes unlike ${factoryBankFile(n)}`);
    }
    assert.deepEqual(wrong, [], 'slots unlike the factory bank');
  });
});

test('Space held for half a second plays note 24, then silence', bounded, async () => {
  await withSession('space', async (session) => {
    const page = session.page;
    await session.start();
    // The keys go to the canvas when it takes the focus, else to the
    // document; either way the page hands them to the program.
    await page.bringToFront();
    await page.evaluate(() => document.getElementById('canvas').focus());
    // A tenth of a second of silence first, so that the note's start stands
    // clear of the recording's.
    const recorded = () => page.evaluate(() => Array.from(window.synthTest.recording()));
    await page.evaluate(() => window.synthTest.startRecording());
    await waitFor(async () => (await page.evaluate(() => window.synthTest.recording().length)) >= kRate / 10,
      'the recording stays below a tenth of a second');

    await page.keyboard.down('Space');
    await sleep(500);
    await page.keyboard.up('Space');

    // The release takes its time: a quarter of a second of silence after
    // the last sound ends it.
    let s = [];
    await waitFor(async () => {
      s = await recorded();
      const last = lastSounding(s);
      return last >= 0 && s.length >= last + kRate / 4;
    }, () => (firstSounding(s) < 0 ? 'no sound in the recording after Space'
      : 'the note goes on after Space was let go'));

    const first = firstSounding(s), last = lastSounding(s);
    const toneSeconds = (last - first) / kRate;
    let peak = 0;
    for (let i = first; i <= last; ++i) peak = Math.max(peak, Math.abs(s[i]));
    const span = Math.floor(kRate / 8);
    const early = first + Math.floor(kRate / 10);
    const late = last - span - Math.floor(kRate / 30) - Math.floor(kRate / 20);
    const hzEarly = fundamentalHz(s, early, span);
    const hzLate = late > early ? fundamentalHz(s, late, span) : 0;
    console.log(`tone of ${toneSeconds.toFixed(3)} s at ${hzEarly.toFixed(2)} Hz, then ${hzLate.toFixed(2)} Hz, ` +
      `peak ${peak}, ${((s.length - last) / kRate).toFixed(3)} s of silence after it`);

    assert.ok(first >= kRate / 10, `sound ${first} samples into the recording, before Space went down`);
    // Half a second held; the audio may run a block or two behind the keys
    // on a loaded machine, and the envelope's release adds a little.
    assert.ok(toneSeconds >= 0.4 && toneSeconds < 2, `a tone of ${toneSeconds} s for half a second of Space`);
    assert.ok(peak > 16000, `the tone peaks at ${peak} only`);  // as loud as the desktop end-to-end test asks
    assert.ok(Math.abs(hzEarly - kNote24Hz) <= kNote24Hz * 0.005, `${hzEarly} Hz, not note 24's ${kNote24Hz} Hz`);
    assert.ok(Math.abs(hzLate - kNote24Hz) <= kNote24Hz * 0.005, `the pitch drifted to ${hzLate} Hz`);
  });
});

test('a knob turned with the mouse and SAVE clicked keep slot 0 across a reload', bounded, async () => {
  // The cutoff knob dragged 30 pixels up from factory slot 0's 50, the LCD
  // showing its value, then the SAVE button (46) clicked, as the PC renderer
  // does it. A program file holds some of the engine's running state too
  // (the oscillators' and filters' current values), which is the page's
  // only once audio has run: the renderer's runs before and after the turn.
  const turning = renderOnPc('render 44100\nknob 33 80\nrender 4410\n');
  const turned = renderOnPc('render 44100\nknob 33 80\nrender 44100\npress 46\n');
  assert.ok(!sameImage(turned.panel, firstVisit.panel), 'the turned knob does not show on the panel');

  await withSession('save', async (session) => {
    const page = session.page;
    await session.start();
    await session.waitForCanvas(firstVisit.panel, 'save-first-visit');

    await session.drag(kCutoffKnob.x, kCutoffKnob.y, 0, -30);
    await session.waitForCanvas(turning.panel, 'save-turning');
    const saves = await page.evaluate(() => window.synthTest.savesStored());
    await session.click(kSaveButton.x, kSaveButton.y);
    await waitFor(async () => (await page.evaluate(() => window.synthTest.savesStored())) > saves,
      'synthTest.savesStored() did not grow after the click on SAVE');
    const before = await session.waitForCanvas(turned.panel, 'save-turned');

    expectSameFile(await session.slotFile(0), turned.slots[0], 'save-slot0',
      'slot 0 after SAVE unlike the PC renderer\'s');

    await session.start({ reload: true });
    const after = await session.waitForCanvas(before, 'save-reloaded');
    assert.ok(!sameImage(after, firstVisit.panel), 'the reloaded panel is the first visit\'s');
    expectSameFile(await session.slotFile(0), turned.slots[0], 'reloaded-slot0',
      'slot 0 after the reload unlike the one saved');
  });
});


// A stand-in for the browser's MIDI access, put in place before the page's
// script runs: Chromium headless has no MIDI device to offer, and the test
// must decide what the inputs send. An input present at the start and one
// plugged in later, as the page must take both.
function fakeMidiAccess() {
  const inputs = new Map();
  const access = { inputs, outputs: new Map(), onstatechange: null, sysexEnabled: false };
  window.testMidi = {
    plug(id, name) {
      const input = { id, name, type: 'input', state: 'connected', manufacturer: 'test', onmidimessage: null };
      inputs.set(id, input);
      if (access.onstatechange) access.onstatechange({ port: input });
    },
    connected(id) { return typeof inputs.get(id)?.onmidimessage === 'function'; },
    send(id, bytes) { inputs.get(id).onmidimessage({ data: new Uint8Array(bytes) }); },
  };
  window.testMidi.plug('keys', 'Test keyboard');
  navigator.requestMIDIAccess = () => Promise.resolve(access);
}

test('Web MIDI inputs play key 36 as note 24 and change the program, one plugged in later too', bounded, async () => {
  const slot5 = renderOnPc('program 5\n');
  const slot7 = renderOnPc('program 7\n');
  await withSession('midi', async (session) => {
    const page = session.page;
    await session.context.addInitScript(fakeMidiAccess);
    await session.start();
    await waitFor(() => page.evaluate(() => window.testMidi.connected('keys')),
      'the page did not connect the MIDI input it was offered');
    await waitFor(async () => (await page.textContent('#midi')).includes('Test keyboard'),
      'the page does not name the connected MIDI input');

    const recorded = () => page.evaluate(() => Array.from(window.synthTest.recording()));
    await page.evaluate(() => window.synthTest.startRecording());
    await waitFor(async () => (await page.evaluate(() => window.synthTest.recording().length)) >= kRate / 10,
      'the recording stays below a tenth of a second');
    // Key 36 down, held half a second, then up as a note-on of velocity 0
    // in running status.
    await page.evaluate(() => window.testMidi.send('keys', [0x90, 36, 100]));
    await sleep(500);
    await page.evaluate(() => window.testMidi.send('keys', [36, 0]));
    let s = [];
    await waitFor(async () => {
      s = await recorded();
      const last = lastSounding(s);
      return last >= 0 && s.length >= last + kRate / 4;
    }, () => (firstSounding(s) < 0 ? 'no sound after key 36 went down' : 'the note goes on after key 36 went up'));
    const first = firstSounding(s);
    const hz = fundamentalHz(s, first + Math.floor(kRate / 10), Math.floor(kRate / 8));
    assert.ok(Math.abs(hz - kNote24Hz) <= kNote24Hz * 0.005, `key 36 plays ${hz} Hz, not note 24's ${kNote24Hz} Hz`);

    // A program change selects the slot as the panel's buttons do.
    await page.evaluate(() => window.testMidi.send('keys', [0xC0, 5]));
    await session.waitForCanvas(slot5.panel, 'midi-program-5');

    // An input that appears while the page runs plays as well.
    await page.evaluate(() => window.testMidi.plug('pads', 'Test pads'));
    await waitFor(() => page.evaluate(() => window.testMidi.connected('pads')),
      'the page did not connect the MIDI input plugged in later');
    await page.evaluate(() => window.testMidi.send('pads', [0xC3, 7]));
    await session.waitForCanvas(slot7.panel, 'midi-program-7');
    assert.deepEqual(session.problems, [], 'the page reported problems');
  });
});
