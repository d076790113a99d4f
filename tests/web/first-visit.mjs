// A measurement, not a test: a first visit of the page over an emulated
// network (Chromium's Network.emulateNetworkConditions), in a fresh profile
// each time: the bytes the page's requests transferred until the panel is
// playable, and how long that took, at each rate.
//   node tests/web/first-visit.mjs URL NODE_MODULES [MBIT/S:RTT_MS ...]
// e.g. node tests/web/first-visit.mjs http://127.0.0.1:8080/ build-web/browser-tests 1.6:150 10:40
// NODE_MODULES: where run-browser-tests.sh installed playwright-core.
// Playable: the panel drawn and the start button enabled (a page without
// synthTest.panelShown counts from the enabled button alone).
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const [url, modules, ...rates] = process.argv.slice(2);
if (!url || !modules) {
  console.error('usage: node tests/web/first-visit.mjs URL NODE_MODULES [MBIT/S:RTT_MS ...]');
  process.exit(2);
}
const { chromium } = createRequire(path.join(path.resolve(modules), 'package.json'))('playwright-core');

async function visit(mbits, rtt) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'synth-first-visit-'));
  const args = ['--headless=new'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.SYNTH_CHROMIUM || '/usr/bin/chromium', headless: false, args });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    const bytes = mbits * 1e6 / 8;
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: rtt, downloadThroughput: bytes, uploadThroughput: bytes });
    let transferred = 0;
    const sizes = new Map();
    cdp.on('Network.loadingFinished', (e) => { transferred += e.encodedDataLength; });
    cdp.on('Network.responseReceived', (e) => sizes.set(e.requestId, e.response.url));
    const start = Date.now();
    await page.goto(url, { waitUntil: 'commit', timeout: 300_000 });
    await page.waitForFunction(() => {
      const button = document.getElementById('start');
      const panel = window.synthTest && window.synthTest.panelShown ? window.synthTest.panelShown() : true;
      return button && !button.disabled && panel;
    }, null, { timeout: 300_000, polling: 20 });
    const playable = (Date.now() - start) / 1000;
    return { mbits, rtt, playable, transferred, requests: sizes.size };
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

for (const rate of rates.length ? rates : ['1.6:150', '10:40']) {
  const [mbits, rtt] = rate.split(':').map(Number);
  const r = await visit(mbits, rtt || 0);
  console.log(`${r.mbits} Mbit/s, ${r.rtt} ms: playable after ${r.playable.toFixed(2)} s, ` +
    `${r.transferred} bytes in ${r.requests} requests`);
}
