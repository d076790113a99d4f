// The page played as on a phone or a tablet, in headless Chromium with its
// touchscreen emulated (touch and pointer events as from a real screen): a
// finger turns a knob and taps a button where it touches, as does a pen,
// the on-screen keyboard's C2 plays note 24, two fingers play a key and
// turn a knob at once, on a phone upright and on its side every control of
// the panel and the page is on the screen and playing never scrolls the
// page, the computer keys play the keyboard and no console button, and the
// page's B, Hold and Arp buttons act as the console's. Run by
// tests/web/run-browser-tests.sh, with page.test.mjs.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  decodePng, encodePng, fundamentalHz, kBound, kHeight, kRate, kWidth, recordTone, renderOnPc, resultsDir, sleep,
  waitFor, withSession,
} from './browser-session.mjs';

const kNote24Hz = 65.406;  // C2
// Phones as Chromium's device list has them: 390 x 844 CSS pixels at a
// device pixel ratio of 3, upright and on its side.
const upright = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const onItsSide = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
// A phone whose device pixel ratio is no whole number.
const fractional = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
// The middles of controls, in panel pixels (controls/PanelControls.h: knobs
// 16 x 16, buttons 16 x 8 from their top-left corners), and a place on the
// panel where there is none.
const kCutoffKnob = { x: 158 + 8, y: 64 + 8 };
const kWave1Button = { x: 8 + 8, y: 38 + 4 };
const kNothing = { x: 5, y: 125 };

const bounded = { timeout: 5 * kBound };

// The cutoff knob 30 pixels up from factory slot 0's 50, as the PC renderer
// shows it (and then oscillator 1's waveform stepped once).
const firstVisit = renderOnPc('');
const turned = renderOnPc('render 44100\nknob 33 80\nrender 4410\n');
const turnedAndStepped = renderOnPc('render 44100\nknob 33 80\nrender 4410\npress 10\n');

// Where on the page the middle of a key of the on-screen keyboard is, low
// on a white key where no black key covers it.
async function keyPosition(page, name) {
  const box = await page.locator(`#keyboard .key[aria-label="${name}"]`).boundingBox();
  assert.ok(box, `no key ${name} on the keyboard`);
  return { x: box.x + box.width / 2, y: box.y + box.height * 0.85 };
}

function assertNote24(tone, what) {
  const { s, first, last } = tone;
  const hz = fundamentalHz(s, first + Math.floor(kRate / 10), Math.floor(kRate / 8));
  const seconds = (last - first) / kRate;
  console.log(`${what}: a tone of ${seconds.toFixed(3)} s at ${hz.toFixed(2)} Hz`);
  assert.ok(first >= kRate / 10, `sound ${first} samples into the recording, before ${what}`);
  assert.ok(seconds >= 0.4 && seconds < 2, `a tone of ${seconds} s for half a second of ${what}`);
  assert.ok(Math.abs(hz - kNote24Hz) <= kNote24Hz * 0.005, `${what} plays ${hz} Hz, not note 24's ${kNote24Hz} Hz`);
}

test('a finger drag turns the cutoff knob and a tap steps the waveform, where the finger touches', bounded, async () => {
  await withSession('touch-panel', async (session) => {
    await session.start();
    // A tap where there is nothing leaves the pointer far from the knob:
    // the drag must press where the finger goes down, not there.
    const nothing = await session.pagePosition(kNothing.x, kNothing.y);
    await session.page.touchscreen.tap(nothing.x, nothing.y);

    const from = await session.pagePosition(kCutoffKnob.x, kCutoffKnob.y);
    const to = await session.pagePosition(kCutoffKnob.x, kCutoffKnob.y - 30);
    await session.touch('touchStart', [{ id: 0, ...from }]);
    for (let i = 1; i <= 8; ++i) {
      await session.touch('touchMove', [{ id: 0, x: from.x, y: from.y + ((to.y - from.y) * i) / 8 }]);
    }
    await session.touch('touchEnd', []);
    await session.waitForCanvas(turned.panel, 'touch-turned');

    const wave = await session.pagePosition(kWave1Button.x, kWave1Button.y);
    await session.page.touchscreen.tap(wave.x, wave.y);
    await session.waitForCanvas(turnedAndStepped.panel, 'touch-stepped');
    assert.deepEqual(session.problems, [], 'the page reported problems');
  }, upright);
});

test('a finger on the on-screen keyboard\'s C2 plays note 24, then silence', bounded, async () => {
  await withSession('touch-key', async (session) => {
    await session.start();
    const c2 = await keyPosition(session.page, 'C2');
    const tone = await recordTone(session, async () => {
      await session.touch('touchStart', [{ id: 0, ...c2 }]);
      await sleep(500);
      await session.touch('touchEnd', []);
    }, 'the C2 key');
    assertNote24(tone, 'the C2 key');
  }, upright);
});

test('a finger slid from C2 to E2 plays E2 from there, and C2 lets go', bounded, async () => {
  const kE2Hz = kNote24Hz * 2 ** (4 / 12);  // 82.41 Hz
  await withSession('slide', async (session) => {
    const page = session.page;
    await session.start();
    const c2 = await keyPosition(page, 'C2');
    const e2 = await keyPosition(page, 'E2');
    const down = () => page.$$eval('#keyboard .key.down', (keys) => keys.map((k) => k.getAttribute('aria-label')));
    let shown = [];
    const { s, first, last } = await recordTone(session, async () => {
      await session.touch('touchStart', [{ id: 0, ...c2 }]);
      await sleep(500);
      for (let i = 1; i <= 4; ++i) await session.touch('touchMove', [{ id: 0, x: c2.x + ((e2.x - c2.x) * i) / 4, y: c2.y }]);
      shown = await down();
      await sleep(500);
      await session.touch('touchEnd', [{ id: 0, ...e2 }]);
    }, 'the slide');
    assert.deepEqual(shown, ['E2'], 'the keys shown down after the slide');
    assert.deepEqual(await down(), [], 'keys still shown down after the finger went up');
    const span = Math.floor(kRate / 8);
    const early = fundamentalHz(s, first + Math.floor(kRate / 10), span);
    const late = fundamentalHz(s, last - span - Math.floor(kRate / 30) - Math.floor(kRate / 20), span);
    console.log(`slide: ${early.toFixed(2)} Hz, then ${late.toFixed(2)} Hz`);
    assert.ok(Math.abs(early - kNote24Hz) <= kNote24Hz * 0.005, `${early} Hz before the slide, not C2's`);
    assert.ok(Math.abs(late - kE2Hz) <= kE2Hz * 0.005, `${late} Hz after the slide, not E2's ${kE2Hz}`);
  }, upright);
});

test('one finger holds C2 while another turns the cutoff knob', bounded, async () => {
  await withSession('two-fingers', async (session) => {
    await session.start();
    const c2 = await keyPosition(session.page, 'C2');
    const from = await session.pagePosition(kCutoffKnob.x, kCutoffKnob.y);
    const to = await session.pagePosition(kCutoffKnob.x, kCutoffKnob.y - 30);
    const key = { id: 0, ...c2 };
    const tone = await recordTone(session, async () => {
      await session.touch('touchStart', [key]);
      await session.touch('touchStart', [key, { id: 1, ...from }]);
      for (let i = 1; i <= 8; ++i) {
        await session.touch('touchMove', [key, { id: 1, x: from.x, y: from.y + ((to.y - from.y) * i) / 8 }]);
      }
      await session.touch('touchEnd', [{ id: 1, ...to }]);  // the knob's finger up, the key's still down
      await sleep(500);
      await session.touch('touchEnd', [key]);
    }, 'the C2 key');
    await session.waitForCanvas(turned.panel, 'two-fingers-turned');
    assertNote24(tone, 'the C2 key held while the knob turned');
  }, upright);
});

// The panel's scale on each: the largest at which every panel pixel is a
// whole number of device pixels (3 on all three) and the panel and the
// keyboard fit. At a whole ratio each panel pixel is then a square of
// device pixels of its colour; at 2.625 the layout's units (1/64 CSS pixel)
// cannot give the canvas exactly 960 device pixels, so a few rows and
// columns are drawn a device pixel off, and the picture is not compared.
// Fails unless the screenshot shows every pixel of the canvas as a square
// of k x k device pixels of its colour. The canvas's box may begin a
// fraction of a device pixel away from where it is drawn; the best of the
// nearest device pixels is taken.
async function expectCrisp(session, k, name) {
  const canvas = await session.waitForCanvas(firstVisit.panel, `${name}-first-visit`);
  const box = await session.page.locator('#canvas').boundingBox();
  const ratio = await session.page.evaluate(() => window.devicePixelRatio);
  const shot = decodePng(await session.page.screenshot());
  const x0 = Math.round(box.x * ratio), y0 = Math.round(box.y * ratio);
  let fewest = Infinity;
  for (const dy of [-1, 0, 1]) {
    for (const dx of [-1, 0, 1]) {
      let wrong = 0;
      for (let y = 0; y < kHeight * k; ++y) {
        for (let x = 0; x < kWidth * k; ++x) {
          const at = ((y0 + dy + y) * shot.width + x0 + dx + x) * 4;
          const from = (Math.floor(y / k) * kWidth + Math.floor(x / k)) * 4;
          if (shot.data.compare(canvas.data, from, from + 3, at, at + 3) !== 0) ++wrong;
        }
      }
      fewest = Math.min(fewest, wrong);
    }
  }
  if (fewest === 0) return;
  fs.mkdirSync(resultsDir, { recursive: true });
  fs.writeFileSync(path.join(resultsDir, `${name}-screen.png`), encodePng(shot));
  assert.fail(`${fewest} of the panel's ${kWidth * kHeight * k * k} device pixels are not their panel pixel's ` +
    `colour (the screenshot kept as ${name}-screen.png in ${resultsDir})`);
}

for (const [name, device, devicePixels, crisp] of [['upright', upright, 3, true], ['on its side', onItsSide, 3, true],
  ['at a ratio of 2.625', fractional, 3, false]]) {
  const { width, height } = device.viewport;
  test(`on a ${width} x ${height} phone (${name}) every control is on the screen and playing never scrolls`,
    bounded, async () => {
      await withSession(`screen-${width}x${height}`, async (session) => {
        const page = session.page;
        await session.start();
        const boxes = await page.evaluate(() => {
          const named = [['the panel', document.getElementById('canvas')]];
          for (const b of document.querySelectorAll('#play-buttons button')) named.push([b.id, b]);
          for (const k of document.querySelectorAll('#keyboard .key')) named.push([`key ${k.getAttribute('aria-label')}`, k]);
          return named.map(([what, e]) => {
            const r = e.getBoundingClientRect();
            return { what, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
          });
        });
        const outside = boxes.filter((b) => b.left < 0 || b.top < 0 || b.right > width || b.bottom > height)
          .map((b) => `${b.what} at ${b.left}, ${b.top} .. ${b.right}, ${b.bottom}`);
        assert.deepEqual(outside, [], `controls off the ${width} x ${height} screen`);
        assert.ok(boxes.some((b) => b.what === 'key C2'), 'no key C2');
        assert.ok(boxes.filter((b) => b.what.startsWith('play-')).length === 3, 'not the three buttons');

        // In device pixels, as the layout rounds them (to 1/64 CSS pixel).
        const canvas = boxes[0];
        const ratio = device.deviceScaleFactor;
        const shown = [(canvas.right - canvas.left) * ratio, (canvas.bottom - canvas.top) * ratio];
        assert.ok(Math.abs(shown[0] - kWidth * devicePixels) < 0.1 && Math.abs(shown[1] - kHeight * devicePixels) < 0.1,
          `the panel shown as ${shown.join(' x ')} device pixels, not ${devicePixels} for each panel pixel`);
        if (crisp) await expectCrisp(session, devicePixels, `${width}x${height}`);

        // Fingers sweeping up and down the keyboard and the panel, as in
        // playing, move nothing of the page.
        const start = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
        for (const selector of ['#keyboard', '#canvas']) {
          const box = await page.locator(selector).boundingBox();
          const x = box.x + box.width / 3;
          await session.touch('touchStart', [{ id: 0, x, y: box.y + box.height * 0.8 }]);
          for (let i = 1; i <= 6; ++i) {
            await session.touch('touchMove', [{ id: 0, x, y: box.y + box.height * (0.8 - i * 0.12) }]);
          }
          await session.touch('touchEnd', []);
        }
        await sleep(300);  // a fling would still be moving the page
        const end = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
        assert.deepEqual(end, start, 'the page scrolled or zoomed under the fingers');
        assert.deepEqual(session.problems, [], 'the page reported problems');
      }, device);
    });
}

test('the keys S .. K and 3 .. 8 play the keyboard and press none of the console\'s buttons', bounded, async () => {
  await withSession('computer-keys', async (session) => {
    const page = session.page;
    await session.start();
    await page.evaluate(() => document.getElementById('canvas').focus());
    const tone = await recordTone(session, async () => {
      await page.keyboard.down('s');
      await sleep(500);
      await page.keyboard.up('s');
    }, 'the key S');
    assertNote24(tone, 'the key S');
    assert.ok(await page.locator('#keyboard .key[aria-label="C2"]').evaluate((k) => !k.classList.contains('down')),
      'the C2 key still shows pressed after S went up');

    // The keys as the on-screen keys name them. A console button would show
    // a value on the LCD (A, X, Y, SELECT, volume up), switch hold or the
    // arpeggiator, or play; none of them does.
    const named = await page.$$eval('#keyboard kbd', (labels) => labels.map((k) => k.textContent.toLowerCase()));
    assert.deepEqual(named, ['s', '3', 'd', '4', 'f', 'g', '6', 'h', '7', 'j', '8', 'k'], 'the keys on the keyboard');
    for (const key of named) {
      await page.keyboard.down(key);
      await page.keyboard.up(key);
    }
    // What the keys did is on the canvas once a few passes have run after them.
    const passes = await page.evaluate(() => window.Module._synthPasses());
    await waitFor(async () => (await page.evaluate(() => window.Module._synthPasses())) > passes + 20,
      'the program runs no passes');
    await session.waitForCanvas(firstVisit.panel, 'computer-keys-panel', 0);
    assert.equal(await page.evaluate(() => window.Module._synthPlayerState()), 0, 'hold or the arpeggiator went on');
  });
});

test('the page\'s B, Hold and Arp buttons act as the console\'s B, volume down and X', bounded, async () => {
  await withSession('play-buttons', async (session) => {
    const page = session.page;
    await session.start();
    const middle = async (selector) => {
      const box = await page.locator(selector).boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    // B held: both voices at octave 2, note 0, as after the start.
    const b = await middle('#play-b');
    const tone = await recordTone(session, async () => {
      await session.touch('touchStart', [{ id: 0, ...b }]);
      await sleep(500);
      await session.touch('touchEnd', [{ id: 0, ...b }]);
    }, 'the B button');
    assertNote24(tone, 'the B button');

    // Hold: a tap and the note sounds without B, until the next tap.
    const hold = await middle('#play-hold');
    await page.evaluate(() => window.synthTest.startRecording());
    await page.touchscreen.tap(hold.x, hold.y);
    await waitFor(async () => (await page.getAttribute('#play-hold', 'aria-pressed')) === 'true',
      'the Hold button does not show hold on');
    await sleep(500);
    const held = await page.evaluate(() => Array.from(window.synthTest.recording()));
    const tail = held.slice(-Math.floor(kRate / 10));
    assert.ok(tail.some((v) => v !== 0), 'no sound half a second after hold went on');
    // ... and the tap that switches it off lets the note end.
    await recordTone(session, () => page.touchscreen.tap(hold.x, hold.y), 'hold went off');
    assert.equal(await page.getAttribute('#play-hold', 'aria-pressed'), 'false');

    // Arp: a tap steps the arpeggiator's mode, which the LCD and the button show.
    const arp = await middle('#play-arp');
    await page.touchscreen.tap(arp.x, arp.y);
    await waitFor(async () => (await page.textContent('#play-arp-mode')) === '1',
      async () => `the Arp button shows ${await page.textContent('#play-arp-mode')}, not mode 1`);
    await page.touchscreen.tap(arp.x, arp.y);
    await waitFor(async () => (await page.textContent('#play-arp-mode')) === '2', 'the Arp button does not show mode 2');
    assert.deepEqual(session.problems, [], 'the page reported problems');
  }, upright);
});

test('a pen drag turns the cutoff knob where the pen goes down', bounded, async () => {
  await withSession('pen', async (session) => {
    await session.start();
    session.cdp ??= await session.context.newCDPSession(session.page);
    const pen = (type, at) => session.cdp.send('Input.dispatchMouseEvent',
      { type, x: at.x, y: at.y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1, pointerType: 'pen' });
    const nothing = await session.pagePosition(kNothing.x, kNothing.y);
    await pen('mousePressed', nothing);
    await pen('mouseReleased', nothing);
    const from = await session.pagePosition(kCutoffKnob.x, kCutoffKnob.y);
    const to = await session.pagePosition(kCutoffKnob.x, kCutoffKnob.y - 30);
    await pen('mousePressed', from);
    for (let i = 1; i <= 8; ++i) await pen('mouseMoved', { x: from.x, y: from.y + ((to.y - from.y) * i) / 8 });
    await pen('mouseReleased', to);
    await session.waitForCanvas(turned.panel, 'pen-turned');
  }, upright);
});
