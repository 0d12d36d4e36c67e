// How much the web build costs on screens that only animate a little: headless
// Chromium on a phone's screen, the main menu and the first level-1 board (with
// its first-time hint hand) and the consent screen before them, each after it settles; CPU time of the browser's
// GPU process and of the page's renderer process over the idle period, and the
// animation frames the page asked for. Numbers only; nothing passes or fails.
// make bench-web measures its idle figures with the same rounds (idleRound).
//
//   node idle.mjs [SITE_DIR] [--settle S] [--idle S] [--rounds N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Nginx } from './nginx.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? Number(argv[i + 1]) : fallback;
};
const site = path.resolve(argv[0] && !argv[0].startsWith('--') ? argv[0] : path.join(root, 'build-web'));
const settle = option('--settle', 4);
const idle = option('--idle', 10);
const rounds = option('--rounds', 3);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const TICK = 100; // USER_HZ on Linux
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The browser's processes by kind, from /proc: [pid, kind] for its GPU process and renderers.
function processes(browserPid) {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/); // Chromium rewrites its children's titles
      const kind = (cmd.find((a) => a.startsWith('--type=')) || '').slice(7);
      if (kind !== 'gpu-process' && kind !== 'renderer') continue;
      // A child of this browser (directly or through its zygote).
      let p = pid;
      for (let hops = 0; hops < 8 && p !== '1'; hops++) {
        p = fs.readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ')[1];
        if (Number(p) === browserPid) {
          out.push([pid, kind]);
          break;
        }
      }
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

function ticks(pid) {
  try {
    const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return Number(f[11]) + Number(f[12]);
  } catch {
    return 0;
  }
}

// CPU % of the GPU process and the renderers over the idle period, and the page's animation frames.
async function measure(page, browserPid, idle) {
  const procs = processes(browserPid);
  const before = procs.map(([pid]) => ticks(pid));
  const framesBefore = await page.evaluate(() => window.__frames);
  await sleep(idle * 1000);
  const framesAfter = await page.evaluate(() => window.__frames);
  const cpu = { 'gpu-process': 0, renderer: 0 };
  procs.forEach(([pid, kind], i) => (cpu[kind] += (100 * (ticks(pid) - before[i])) / TICK / idle));
  return { gpu: cpu['gpu-process'], renderer: cpu.renderer, frames: framesAfter - framesBefore };
}

async function screenShows(page, text, seconds = 60) {
  await page.waitForFunction(
    (t) => Module.pictolinkScreen().items.some((i) => i.text === t && i.alpha > 0.5),
    { timeout: seconds * 1000, polling: 200 },
    text,
  );
}

async function tapText(page, text) {
  await sleep(350); // a button that has just appeared takes no press for its first moment
  const spot = await page.evaluate((t) => {
    const s = Module.pictolinkScreen();
    const i = s.items.filter((x) => x.text === t && x.alpha > 0.5).pop();
    return { x: i.x + i.w / 2, y: i.y + i.h / 2, k: window.innerWidth / s.width };
  }, text);
  await page.touchscreen.tap(spot.x * spot.k, spot.y * spot.k);
}

// One round on a first visit: the consent screen, the menu, the first board, each
// measured for `idle` s after `settle` s.
export async function idleRound(browser, url, { settle, idle } = { settle: 4, idle: 10 }) {
  const context = await browser.createBrowserContext(); // a first visit: no save, the hint hand shows
  const page = await context.newPage();
  await page.emulate({
    viewport: PHONE,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
  });
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__frames = 0;
    window.requestAnimationFrame = (f) => {
      window.__frames++;
      return raf(f);
    };
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('done'), { timeout: 120000 });
  await screenShows(page, 'Accept');
  await sleep(settle * 1000);
  const consent = await measure(page, browser.process().pid, idle);
  await tapText(page, 'Accept');
  await screenShows(page, 'PLAY');
  await sleep(settle * 1000);
  const menu = await measure(page, browser.process().pid, idle);
  await tapText(page, 'PLAY');
  await screenShows(page, 'LEVEL 1');
  await sleep(settle * 1000);
  const board = await measure(page, browser.process().pid, idle);
  await context.close();
  return { consent, menu, board };
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

export const IDLE_SCREENS = ['consent', 'menu', 'board'];

// One line per screen of a round, as printed while the rounds run.
export function idleLines(round, got) {
  return IDLE_SCREENS.map((screen) => {
    const m = got[screen];
    return `round ${round}: ${screen}: GPU process ${m.gpu.toFixed(1)} %, renderer ${m.renderer.toFixed(1)} %, ${m.frames} animation frames`;
  });
}

// The table of medians (spread min to max) over the rounds.
export function idleTable(results, { settle, idle }) {
  const lines = [
    `Medians of ${results.consent.length} rounds (spread min to max); ${settle} s to settle, then ${idle} s idle; Chromium headless, SwiftShader.`,
    '',
    '| screen | GPU process CPU | renderer CPU | animation frames in idle |',
    '|---|---|---|---|',
  ];
  for (const screen of IDLE_SCREENS) {
    const col = (k, unit) => {
      const v = results[screen].map((x) => x[k]);
      return `${median(v).toFixed(1)}${unit} (${Math.min(...v).toFixed(1)} to ${Math.max(...v).toFixed(1)})`;
    };
    const label = { consent: 'consent screen', menu: 'main menu', board: 'level-1 board, hint hand' }[screen];
    const frames = results[screen].map((x) => x.frames);
    lines.push(`| ${label} | ${col('gpu', ' %')} | ${col('renderer', ' %')} | ${median(frames)} (${Math.min(...frames)} to ${Math.max(...frames)}) |`);
  }
  return lines.join('\n');
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-web-idle-'));
  const server = new Nginx(site);
  const url = await server.start();
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
  });
  const results = { consent: [], menu: [], board: [] };
  try {
    for (let r = 0; r < rounds; r++) {
      const got = await idleRound(browser, url, { settle, idle });
      for (const screen of IDLE_SCREENS) results[screen].push(got[screen]);
      for (const line of idleLines(r + 1, got)) console.error(line);
    }
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log('\n' + idleTable(results, { settle, idle }) + '\n');
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main().catch((e) => {
    console.error('web-idle: FAILED:', e.message);
    process.exit(1);
  });
}
