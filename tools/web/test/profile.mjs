// Where a first visit's main thread spends its time between two of the start's
// marks (pictolink:NAME; default main to first-present), on bench.mjs's throttled
// phone: each function's own time and its total (with what it calls), in ms of
// the profiled run (the profiler slows it a little). For function names, build
// with the linker's --profiling-funcs (README, "Where a start's time goes").
//   node profile.mjs SITE_DIR [FROM_MARK] [TO_MARK]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { Nginx } from './nginx.mjs';

const site = path.resolve(process.argv[2] || 'build-web');
const from = process.argv[3] || 'main';
const to = process.argv[4] || 'first-present';
const server = new Nginx(site);
await server.start();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-prof-'));
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
  protocolTimeout: 600000, args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'] });
try {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36' });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 93750 });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
  await cdp.send('Profiler.start');
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('done'), { timeout: 300000, polling: 50 });
  await new Promise((r) => setTimeout(r, 500));
  const { profile: p } = await cdp.send('Profiler.stop');
  const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name.replace('pictolink:', ''), m.startTime])));
  const origin = await page.evaluate(() => performance.timeOrigin);
  console.log('marks', JSON.stringify(Object.fromEntries(Object.entries(marks).map(([k, v]) => [k, +(v / 1000).toFixed(3)]))));
  // Samples' times are in microseconds on the profile's clock; the profile's start is about the navigation.
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of p.nodes) for (const c of n.children || []) parent.set(c, n.id);
  let t = p.startTime;
  const times = p.timeDeltas.map((d) => (t += d));
  // Align: the profile clock is monotonic microseconds; timeOrigin is epoch ms. Use the first
  // sample in 'main' as an anchor: find the window through the marks relative to the first mark.
  // The clocks differ: the first sample inside runGame is the 'main' mark, its first line.
  const inRunGame = (id) => {
    for (; id !== undefined; id = parent.get(id)) if ((byId.get(id).callFrame.functionName || '').startsWith('runGame')) return true;
    return false;
  };
  const first = p.samples.findIndex((id) => inRunGame(id));
  const toUs = (ms) => times[first] + (ms - marks.main) * 1000;
  const lo = toUs(marks[from]), hi = toUs(marks[to]);
  const key = (cf) => (cf.functionName || `(${cf.url.split('/').pop()}:${cf.lineNumber})`).replace(/\(std::__2::basic_string[^)]*\)/g, '(…)').replace(/nlohmann::json_abi_v3_11_2::/g, 'nl::').slice(0, 160);
  const self = new Map(), total = new Map();
  let n = 0;
  for (let i = 0; i < p.samples.length; i++) {
    if (times[i] < lo || times[i] > hi) continue;
    n++;
    let id = p.samples[i];
    const seen = new Set();
    const leaf = byId.get(id).callFrame;
    self.set(key(leaf), (self.get(key(leaf)) || 0) + 1);
    while (id !== undefined) {
      const k = key(byId.get(id).callFrame);
      if (!seen.has(k)) { seen.add(k); total.set(k, (total.get(k) || 0) + 1); }
      id = parent.get(id);
    }
  }
  const ms = (c) => ((c * (hi - lo)) / Math.max(n, 1) / 1000).toFixed(0);
  console.log(`window ${from}..${to}: ${((hi - lo) / 1000).toFixed(0)} ms, ${n} samples`);
  console.log('--- self');
  for (const [k, c] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 45)) console.log(ms(c).padStart(6), k);
  console.log('--- total');
  for (const [k, c] of [...total].sort((a, b) => b[1] - a[1]).slice(0, 120)) console.log(ms(c).padStart(6), k);
  // PROFILE_UNDER=NAME[,NAME...]: what the functions whose names start so spend their time in.
  for (const under of (process.env.PROFILE_UNDER || '').split(',').filter(Boolean)) {
    const inside = new Map();
    for (let i = 0; i < p.samples.length; i++) {
      if (times[i] < lo || times[i] > hi) continue;
      const chain = [];
      for (let id = p.samples[i]; id !== undefined; id = parent.get(id)) chain.push(key(byId.get(id).callFrame));
      const top = chain.findLastIndex((k) => k.startsWith(under));
      if (top < 0) continue;
      for (const k of new Set(chain.slice(0, top))) inside.set(k, (inside.get(k) || 0) + 1);
    }
    console.log(`--- inside ${under}`);
    for (const [k, c] of [...inside].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log(ms(c).padStart(6), k);
  }
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
