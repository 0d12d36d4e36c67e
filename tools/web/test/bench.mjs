// make bench-web: the web build on a mid-range phone on mobile data (390 x 844 at
// pixel ratio 3, 1.6 Mbps down, 750 kbps up, 150 ms latency, the CPU slowed 4x),
// served by nginx with the README's configuration. Prints each figure of each run
// and the median over the runs (BENCH_RUNS, default 5). Then the idle part: the
// rounds of idle.mjs (a first visit's consent screen, menu and first board, each
// settled 4 s, then 10 s idle), as many as the runs, with their table.
//
//   node bench.mjs SITE_DIR      (BENCH_ONLY=visits or BENCH_ONLY=idle: one part)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { IDLE_SCREENS, idleLines, idleRound, idleTable } from './idle.mjs';
import { Nginx } from './nginx.mjs';

const site = path.resolve(process.argv[2] || 'build-web');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const RUNS = Number(process.env.BENCH_RUNS || 5);
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const NETWORK = { offline: false, latency: 150, downloadThroughput: (1.6e6 / 8) | 0, uploadThroughput: (750e3 / 8) | 0 };
const IDLE = { settle: 4, idle: 10 };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function phonePage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36' });
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__frames = 0;
    window.requestAnimationFrame = (f) => {
      window.__frames++;
      return raf(f);
    };
  });
  if (process.env.BENCH_VERBOSE) {
    page.on('console', (m) => console.log('bench-web: page:', m.text()));
    page.on('pageerror', (e) => console.log('bench-web: page error:', e.message));
  }
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', NETWORK);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));
  return { context, page, cdp, bytes: () => bytes };
}

const texts = (page) =>
  page.evaluate(() =>
    Module.pictolinkScreen ? Module.pictolinkScreen().items.filter((i) => i.text && i.alpha > 0.5) : [],
  );
async function waitText(page, text, seconds = 180) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const found = (await texts(page).catch(() => [])).find((i) => i.text === text);
    if (found) return found;
    await sleep(50);
  }
  throw new Error(`no "${text}" in ${seconds} s`);
}
async function firstFrame(page) {
  const watch = process.env.BENCH_VERBOSE
    ? setInterval(async () => {
        const st = await page.evaluate(() => document.getElementById('status').textContent + ' ' + document.getElementById('detail').textContent).catch((e) => e.message);
        console.log('bench-web: waiting, the page says', st);
      }, 10000)
    : null;
  try {
    await page.waitForFunction(() => document.getElementById('loading').classList.contains('done'), {
      timeout: 300000,
      polling: 50,
    });
  } finally {
    clearInterval(watch);
  }
}

// Returns the moment of the touch.
async function tap(page, item) {
  await sleep(350); // a button that has just appeared takes no press for its first moment
  const s = await page.evaluate(() => Module.pictolinkScreen().width);
  const k = PHONE.width / s;
  const at = Date.now();
  await page.touchscreen.tap((item.x + item.w / 2) * k, (item.y + item.h / 2) * k);
  return at;
}

async function run(browser, server) {
  const r = {};
  const step = (what) => process.env.BENCH_VERBOSE && console.log(`bench-web: ${what} (${JSON.stringify(r)})`);
  const { context, page, bytes } = await phonePage(browser);
  let t0 = Date.now();
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  await firstFrame(page);
  r.firstFrame = (Date.now() - t0) / 1000;
  // Response bytes as sent that ended before the first frame (the parts streamed after it excluded).
  r.bytesBeforeFirstFrame =
    (await page.evaluate(() => {
      const at = window.pictolinkFirstFrameAt;
      const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
      return entries.filter((e) => e.responseEnd <= at).reduce((n, e) => n + e.transferSize, 0);
    })) / 1048576;
  const accept = await waitText(page, 'Accept');
  const tapped = await tap(page, accept);
  // The consent scene's loading bar runs (its "Loading..." line shows) until the menu replaces it.
  await waitText(page, 'Loading...');
  let barEnded = 0;
  for (const until = Date.now() + 180000; !barEnded && Date.now() < until; await sleep(20)) {
    const shown = await texts(page).catch(() => null);
    if (shown && !shown.some((i) => i.text === 'Loading...')) barEnded = Date.now();
  }
  await waitText(page, 'PLAY');
  r.menuAfterConsent = (Date.now() - tapped) / 1000;
  // Of that, the bar itself (its hundred steps of 0.1 s) and the menu after it.
  r.loadingBar = ((barEnded || Date.now()) - tapped) / 1000;
  r.menuAfterBar = (Date.now() - (barEnded || Date.now())) / 1000;
  await sleep(1500);
  await tap(page, await waitText(page, 'PLAY'));
  await waitText(page, 'LEVEL 1');
  await sleep(4000); // the board deals its rows
  r.bytesByTheBoard = bytes() / 1048576; // everything so far, the streamed parts included
  step('await page.waitForFunction(() ');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 300000 });
  // The worker copies the version in the background; the return visit needs it whole.
  await page.waitForFunction(
    async () => {
      const v = document.querySelector('meta[name=pictolink-version]').content;
      return (await (await caches.open('pictolink-' + v)).keys()).length >= 10;
    },
    { timeout: 300000, polling: 500 },
  );
  step('t0 = Date.now();');
  t0 = Date.now();
  await page.reload({ waitUntil: 'domcontentloaded' });
  await firstFrame(page);
  r.returnFirstFrame = (Date.now() - t0) / 1000;
  await server.stop();
  t0 = Date.now();
  await page.reload({ waitUntil: 'domcontentloaded' });
  await firstFrame(page);
  r.offlineFirstFrame = (Date.now() - t0) / 1000;
  await server.start();
  await context.close();
  return r;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  const server = new Nginx(site);
  await server.start();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-bench-'));
  const launch = () =>
    puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: profile,
      protocolTimeout: 600000, // a slowed phone takes its time over a first visit
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
    });
  const only = process.env.BENCH_ONLY || '';
  if (only && only !== 'visits' && only !== 'idle') throw new Error(`BENCH_ONLY is "${only}", not visits or idle`);
  let browser = await launch();
  const runs = [];
  const idle = { consent: [], menu: [], board: [] };
  try {
    for (let i = 1; i <= RUNS && only !== 'idle'; i++) {
      // A run whose browser page dies on the way (headless Chromium on a loaded machine
      // sometimes loses it) is reported and left out of the medians.
      try {
        const r = await run(browser, server);
        runs.push(r);
        console.log(`bench-web: run ${i}: ` + Object.entries(r).map(([k, v]) => `${k} ${+v.toFixed(2)}`).join(', '));
      } catch (e) {
        console.log(`bench-web: run ${i} lost: ${e.message}`);
        if (!server.proc) await server.start();
        await browser.close().catch(() => {});
        browser = await launch();
      }
    }
    if (only !== 'idle' && !runs.length) throw new Error('every run was lost');
    if (runs.length) {
      const units = { bytesBeforeFirstFrame: 'MB', bytesByTheBoard: 'MB' };
      console.log(`bench-web: median of ${runs.length} runs (phone, 1.6 Mbps, 150 ms, CPU 4x slower)`);
      for (const k of Object.keys(runs[0]))
        console.log(`  ${k.padEnd(24)} ${median(runs.map((r) => r[k])).toFixed(2)} ${units[k] || 's'}`);
    }
    // Idle: the same rounds as idle.mjs, unthrottled, each a first visit in a context of its own.
    for (let i = 1; i <= RUNS && only !== 'visits'; i++) {
      try {
        const got = await idleRound(browser, server.url, IDLE);
        for (const screen of IDLE_SCREENS) idle[screen].push(got[screen]);
        for (const line of idleLines(i, got)) console.log('bench-web: idle ' + line);
      } catch (e) {
        console.log(`bench-web: idle round ${i} lost: ${e.message}`);
        await browser.close().catch(() => {});
        browser = await launch();
      }
    }
    if (only !== 'visits') {
      if (!idle.consent.length) throw new Error('every idle round was lost');
      console.log('bench-web: idle, animation frames the page asked for (first visit, phone, unthrottled)\n');
      console.log(idleTable(idle, IDLE));
    }
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error('bench-web: FAILED:', e.message);
  process.exit(1);
});
