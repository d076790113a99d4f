// The page's sound, rendered in its AudioWorklet on the browser's audio
// thread: a note held while the page's main thread is busy for 60, 100 and
// 200 ms at a time (a slow redraw, a long script) sounds on without a hole,
// the recording's blocks follow each other frame for frame, and the note is
// the PC renderer's, sample for sample, struck at the same step; where the
// browser offers no worklet (a page that is not a secure context) the
// panel still plays and the page says why there is no sound. Run by
// tests/web/run-browser-tests.sh, with page.test.mjs.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { kBound, kRate, pageUrl, recordTone, renderOnPc, sleep, withSession } from './browser-session.mjs';

const bounded = { timeout: 5 * kBound };
const kQuantum = 128;  // samples a worklet renders at a time
const kCompared = kRate / 2;  // samples compared with the PC's render, all while the key is held

// The longest run of zero samples from first to last.
function longestSilence(s, first, last) {
  let longest = 0, run = 0;
  for (let i = first; i <= last; ++i) {
    run = s[i] === 0 ? run + 1 : 0;
    longest = Math.max(longest, run);
  }
  return longest;
}

test('a note held through 60, 100 and 200 ms of a busy main thread sounds without a hole', bounded, async () => {
  await withSession('busy', async (session) => {
    const page = session.page;
    await session.start();
    await page.bringToFront();
    const busy = (ms) => page.evaluate((ms) => {
      const end = performance.now() + ms;
      while (performance.now() < end) { /* the main thread taken */ }
    }, ms);
    let held = 0;
    const { s, first, last } = await recordTone(session, async () => {
      const down = Date.now();
      await page.keyboard.down('KeyS');  // C2
      for (const ms of [60, 100, 200]) {
        await sleep(100);
        await busy(ms);
      }
      await sleep(100);
      await page.keyboard.up('KeyS');
      held = (Date.now() - down) / 1000;
    }, 'the key S');
    const silence = longestSilence(s, first, last);
    const missed = await page.evaluate(() => window.synthTest.recordingFramesMissed());
    const tone = (last - first) / kRate;
    console.log(`held ${held.toFixed(3)} s: a tone of ${tone.toFixed(3)} s, its longest run of zero samples ` +
      `${silence}, ${missed} frames missing between the recording's blocks`);
    assert.equal(missed, 0, 'the recording\'s blocks leave frames out');
    // The worklet makes a call at its next render quantum, a control step's
    // first sample: the PC renderer striking the same note there gives the
    // same samples, busy main thread or not.
    const start = await page.evaluate(() => window.synthTest.recordingSample());
    const struck = Math.floor((start + first) / kQuantum) * kQuantum;
    const pc = renderOnPc(`render ${struck}\nnote 0 24\nnote 1 24\nrender ${kCompared}\n`).sound;
    const differ = [];
    for (let i = 0; i < kCompared && differ.length < 5; ++i) {
      const v = s[struck - start + i];
      if (v !== pc[struck + i]) differ.push(`sample ${i} after the strike: ${v}, the PC's ${pc[struck + i]}`);
    }
    assert.deepEqual(differ, [], `the note struck at the instrument's sample ${struck} unlike the PC renderer's`);
    // A sawtooth at 65 Hz meets zero for a sample at a time at most; a
    // hole in the sound would be a run of thousands.
    assert.ok(silence < 8, `a run of ${silence} zero samples while the key was held`);
    // It was held for at least the 760 ms the loop waited and kept busy.
    assert.ok(tone >= 0.7, `a tone of ${tone} s for ${held} s of the key`);
  });
});

test('a page that is not a secure context has no worklet: the panel runs and the page says why it is silent', bounded, async () => {
  // A name for the tests' server that is not this machine's own, as a
  // phone on the local network reaches it over plain http.
  const url = new URL(pageUrl);
  const host = 'synth-phone.test';
  const port = url.port;
  url.hostname = host;
  await withSession('insecure', async (session) => {
    const page = session.page;
    await session.start();
    assert.equal(await page.evaluate(() => window.isSecureContext), false, 'the page is a secure context');
    const status = await page.textContent('#status');
    assert.match(status, /secure page/, `the status line says "${status}"`);
    assert.ok(await page.evaluate(() => window.synthTest.ready()), 'the panel is not running');
    assert.equal(await page.evaluate(() => window.synthTest.recordingFrame()), -1, 'something was recorded');
  }, { url: url.href, chromiumArgs: [`--host-resolver-rules=MAP ${host}:${port} 127.0.0.1:${port}`] });
});
