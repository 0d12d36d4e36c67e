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

// Where a start's time went, in seconds from the navigation's start: the page's
// marks (page.js, pre.js and the game's main), the page's own fetch (and the
// service worker's start), the game's files as they arrived, and how long the
// previous page took to leave (a reload's pagehide).
const STEPS = [
  'page', 'wasm-response', 'script', 'save-read-start', 'save-read', 'font', 'wasm-compiled',
  'wasm-instantiated', 'run', 'main', 'save-open', 'content', 'scenes', 'window', 'scene',
  'first-frame', 'first-update', 'first-present', 'save-made', 'play-content',
];
async function startSteps(page) {
  return page.evaluate(() => {
    const s = {};
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav) {
      if (nav.workerStart > 0) s['nav-worker'] = nav.workerStart;
      s['nav-response'] = nav.responseEnd;
      s['nav-dom'] = nav.domInteractive;
    }
    for (const r of performance.getEntriesByType('resource')) {
      const m = /\/(index|page)\.[0-9a-f]{12}\.(js|wasm|data)$/.exec(r.name) || /\/(Comfortaa-Bold)\.[0-9a-f]{12}\.(ttf)$/.exec(r.name);
      if (m) s[`${m[1]}.${m[2]}`] = r.responseEnd;
    }
    for (const m of performance.getEntriesByType('mark'))
      if (m.name.startsWith('pictolink:') && !(m.name.slice(10) in s)) s[m.name.slice(10)] = m.startTime;
    const hide = sessionStorage.getItem('pictolink-hide-ms');
    if (hide !== null) s['previous-pagehide'] = -Number(hide);
    for (const k of Object.keys(s)) s[k] = Math.round(s[k]) / 1000;
    return s;
  });
}
const stepOrder = (a, b) => a[1] - b[1] || STEPS.indexOf(a[0]) - STEPS.indexOf(b[0]);
const stepLine = (steps) =>
  Object.entries(steps)
    .sort(stepOrder)
    .map(([k, v]) => `${k} ${k === 'previous-pagehide' ? -v : v}`)
    .join(', ');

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
  const steps = {};
  const step = (what) => process.env.BENCH_VERBOSE && console.log(`bench-web: ${what} (${JSON.stringify(r)})`);
  const { context, page, bytes } = await phonePage(browser);
  let t0 = Date.now();
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  await firstFrame(page);
  r.firstFrame = (Date.now() - t0) / 1000;
  steps.first = await startSteps(page);
  if (process.env.BENCH_FILES)
    console.log('bench-web: files: ' + (await page.evaluate(() =>
      [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
        .map((e) => `${e.name.split('/').pop() || '/'} ${(e.startTime / 1000).toFixed(3)}>${(e.requestStart / 1000).toFixed(3)}>${(e.responseStart / 1000).toFixed(3)}>${(e.responseEnd / 1000).toFixed(3)} ${(e.transferSize / 1024).toFixed(0)}K`)
        .join('\n  '))));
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
  steps.return = await startSteps(page);
  await server.stop();
  t0 = Date.now();
  await page.reload({ waitUntil: 'domcontentloaded' });
  await firstFrame(page);
  r.offlineFirstFrame = (Date.now() - t0) / 1000;
  steps.offline = await startSteps(page);
  await server.start();
  await context.close();
  return { r, steps };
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
      // BENCH_JS_FLAGS: V8 flags for an experiment (its figures are then not the phone's).
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
        ...(process.env.BENCH_JS_FLAGS ? [`--js-flags=${process.env.BENCH_JS_FLAGS}`] : [])],
    });
  const only = process.env.BENCH_ONLY || '';
  if (only && only !== 'visits' && only !== 'idle') throw new Error(`BENCH_ONLY is "${only}", not visits or idle`);
  let browser = await launch();
  const runs = [];
  const stepRuns = [];
  const idle = { consent: [], menu: [], board: [] };
  try {
    for (let i = 1; i <= RUNS && only !== 'idle'; i++) {
      // A run whose browser page dies on the way (headless Chromium on a loaded machine
      // sometimes loses it) is reported and left out of the medians.
      try {
        const { r, steps } = await run(browser, server);
        runs.push(r);
        stepRuns.push(steps);
        console.log(`bench-web: run ${i}: ` + Object.entries(r).map(([k, v]) => `${k} ${+v.toFixed(2)}`).join(', '));
        for (const [visit, s] of Object.entries(steps)) console.log(`bench-web: run ${i} ${visit} start: ${stepLine(s)}`);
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
      // The start's steps, each the median of its moment over the runs.
      for (const visit of ['first', 'return', 'offline']) {
        const names = [...new Set(stepRuns.flatMap((s) => Object.keys(s[visit] || {})))];
        const medians = {};
        for (const n of names) {
          const xs = stepRuns.map((s) => s[visit] && s[visit][n]).filter((x) => typeof x === 'number');
          medians[n] = median(xs);
        }
        console.log(`  ${(visit + ' start, s').padEnd(24)} ${stepLine(medians)}`);
      }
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
