// The web build played in headless Chromium as a player on a phone would: by
// touch, from the consent dialog through level 1 to its win, then a reload that
// must bring back the level and the coins. Screenshots go to the output folder.
//
//   node play.mjs SITE_DIR OUT_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web'));
const out = path.resolve(process.argv[3] || path.join(site, '..', 'build-web-test'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const deadline = Date.now() + 8 * 60 * 1000; // the whole run, whatever happens

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
function log(...a) {
  console.log('web-test:', ...a);
}
function fail(msg) {
  throw new Error(msg);
}

// The rows of every two-column board: which picture goes with which.
const boards = JSON.parse(fs.readFileSync(path.join(root, 'content/boards.json'), 'utf8'));
const pairs = [];
const seen = new Set();
for (const board of [...(boards.twoColumn || []), ...(boards.threeColumn || [])]) {
  for (const row of board.rows || []) {
    const p = row.pictures || [];
    for (let i = 0; i + 1 < p.length; i++) {
      const key = p[i] + '-' + p[i + 1];
      if (!seen.has(key)) pairs.push([p[i], p[i + 1]]);
      seen.add(key);
    }
  }
}

class Player {
  constructor(page, scenario) {
    this.page = page;
    this.scenario = scenario;
    this.shot = 0;
  }
  async screen() {
    return this.page.evaluate(() => Module.pictolinkScreen());
  }
  // Canvas pixels to page pixels.
  async scale() {
    const s = await this.screen();
    return PHONE.width / s.width;
  }
  static centre(item) {
    return { x: item.x + item.w / 2, y: item.y + item.h / 2 };
  }
  async texts() {
    return (await this.screen()).items.filter((i) => i.text && i.alpha > 0.5).map((i) => i.text);
  }
  async waitFor(what, test, seconds = 30) {
    const until = Math.min(Date.now() + seconds * 1000, deadline);
    let last = null;
    while (Date.now() < until) {
      last = await this.screen();
      const found = test(last);
      if (found) return found;
      await sleep(200);
    }
    await this.snap('failed-' + what.replace(/\W+/g, '-'));
    const shown = last ? last.items.filter((i) => i.text).map((i) => i.text).join(' | ') : '';
    fail(`waited ${seconds} s for ${what}; the screen shows: ${shown}`);
  }
  waitForText(text, seconds) {
    return this.waitFor(`"${text}"`, (s) => s.items.filter((i) => i.text === text && i.alpha > 0.5).pop(), seconds);
  }
  async tap(item) {
    const k = await this.scale();
    const c = Player.centre(item);
    await this.page.touchscreen.tap(c.x * k, c.y * k);
  }
  async tapText(text, seconds) {
    const item = await this.waitForText(text, seconds);
    await sleep(350); // a button that has just appeared takes no press for its first moment
    await this.tap(item);
  }
  // A finger pressed on one item, moved in steps, lifted on the other.
  async drag(from, to, steps = 12) {
    const k = await this.scale();
    const a = Player.centre(from), b = Player.centre(to);
    const t = this.page.touchscreen;
    await t.touchStart(a.x * k, a.y * k);
    for (let i = 1; i <= steps; i++) {
      await t.touchMove((a.x + ((b.x - a.x) * i) / steps) * k, (a.y + ((b.y - a.y) * i) / steps) * k);
      await sleep(16);
    }
    await t.touchEnd();
  }
  async snap(name) {
    const file = path.join(out, `${this.scenario}-${String(++this.shot).padStart(2, '0')}-${name}.png`);
    await this.page.screenshot({ path: file });
    log('screenshot', path.relative(root, file));
  }
}

// The coins shown on the menu: the number beside the coin icon at the top.
async function menuCoins(player) {
  const s = await player.screen();
  const numbers = s.items.filter((i) => i.text && /^\d+$/.test(i.text) && i.y < s.height * 0.25);
  if (!numbers.length) fail('no coin count on the menu');
  return Number(numbers[0].text);
}

// The pictures of the board in play, by name (the first of each on screen).
async function boardPictures(player) {
  const s = await player.screen();
  const byName = new Map();
  for (const p of s.items) {
    if (p.picture && p.alpha > 0.9 && p.w > 40 && !byName.has(p.picture)) byName.set(p.picture, p);
  }
  return byName;
}

// Links every pair the board shows, each once, by dragging a finger from one
// picture to its partner. Returns the pairs linked.
async function linkBoard(player) {
  const byName = await boardPictures(player);
  const todo = pairs.filter(([a, b]) => byName.has(a) && byName.has(b));
  for (const [a, b] of todo) {
    const now = await boardPictures(player); // places after the last link's animation
    if (!now.has(a) || !now.has(b)) continue;
    await player.drag(now.get(a), now.get(b));
    await sleep(400);
  }
  return todo.map((p) => p.join('-'));
}

async function newPhonePage(context, beforeLoad) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message + (process.env.WEB_TEST_STACKS ? '\n' + e.stack : '')));
  await page.emulate({
    viewport: PHONE,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
  });
  // Counts the animation frames the page asks for, to tell a still screen from a busy one.
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__frames = 0;
    window.requestAnimationFrame = (f) => {
      window.__frames++;
      return raf(f);
    };
  });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  return { page, problems };
}

async function openGame(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('done'), {
    timeout: 120000,
  });
}

const saveSettled = (page) => page.waitForFunction(() => !Module.pictolinkSave.pending(), { timeout: 30000 });

// A screen that shows the same for 2 s asks for next to no animation frames.
async function stillScreenIsQuiet(page, player, name) {
  const framesAt = await page.evaluate(() => window.__frames);
  const shownAt = JSON.stringify(await player.screen());
  await sleep(2000);
  const frames = (await page.evaluate(() => window.__frames)) - framesAt;
  const moved = JSON.stringify(await player.screen()) !== shownAt;
  log(`${name}: ${frames} animation frames in 2 s${moved ? ' (it moves)' : ' (still)'}`);
  if (!moved && frames > 10) fail(`the still ${name} asked for ${frames} animation frames in 2 s`);
  return !moved;
}

// Consent, menu, level 1 won by touch; a reload brings back the level and the coins.
async function playAndReload(context, url) {
  const { page, problems } = await newPhonePage(context);
  const player = new Player(page, 'play');
  log('opening', url);
  await openGame(page, url);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
  });
  if (canvas.cssW !== PHONE.width || canvas.cssH !== PHONE.height)
    fail(`the canvas is ${canvas.cssW}x${canvas.cssH} on a ${PHONE.width}x${PHONE.height} screen`);
  const dpr = PHONE.deviceScaleFactor;
  if (canvas.w !== PHONE.width * dpr || canvas.h !== PHONE.height * dpr)
    fail(`the canvas draws ${canvas.w}x${canvas.h} pixels, not the screen's ${PHONE.width * dpr}x${PHONE.height * dpr}`);

  await player.waitForText('Accept');
  await sleep(1000);
  await player.snap('consent');
  await stillScreenIsQuiet(page, player, 'consent dialog');
  await player.tapText('Accept');
  const audio = await page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
  if (audio !== 'running') fail(`sound is "${audio}" after the first tap`);

  await player.waitForText('PLAY', 60);
  await sleep(1500);
  await player.snap('menu');
  const coinsBefore = await menuCoins(player);

  await stillScreenIsQuiet(page, player, 'menu');

  await player.tapText('PLAY');
  await player.waitForText('LEVEL 1', 60);
  await sleep(1500);
  await player.snap('level-1');

  // Every board of the level, by touch, until the win shows.
  let boardsPlayed = 0;
  let win = null;
  for (let round = 0; round < 30 && !win; round++) {
    const linked = await linkBoard(player);
    if (linked.length) {
      boardsPlayed++;
      log(`board ${boardsPlayed}: linked ${linked.join(' ')}`);
      if (boardsPlayed === 1) await player.snap('first-board-linked');
    }
    win = (await player.screen()).items.find((i) => i.text === 'LEVEL COMPLETE!' && i.alpha > 0.5);
    if (!win) await sleep(1000);
  }
  if (!win) {
    await player.snap('no-win');
    fail(`no win after ${boardsPlayed} boards; the screen shows: ${(await player.texts()).join(' | ')}`);
  }
  await sleep(1500);
  await player.snap('level-1-won');
  await saveSettled(page);

  log('reloading');
  await openGame(page, url);
  await player.waitForText('PLAY', 60);
  await sleep(1500);
  const coinsAfter = await menuCoins(player);
  await player.snap('menu-after-reload');
  if (coinsAfter <= coinsBefore) fail(`the menu shows ${coinsAfter} coins after the reload, ${coinsBefore} before the win`);
  await player.tapText('PLAY');
  await player.waitForText('LEVEL 2', 60);
  await sleep(1000);
  await player.snap('level-2-after-reload');
  log(`kept: level 2 and ${coinsAfter} coins`);
  if (problems.length) fail('the page reported errors: ' + problems.join('; '));
  await page.close();
}

// Storage refused (private browsing in some browsers): the game plays and says
// so once; nothing is kept for the next visit.
async function refusedStorage(context, url) {
  const { page, problems } = await newPhonePage(context, () => {
    Object.defineProperty(window, 'indexedDB', { get: () => undefined });
  });
  const player = new Player(page, 'no-storage');
  await openGame(page, url);
  const note = await page.$eval('#note', (n) => ({ text: n.textContent, shown: n.classList.contains('shown') }));
  if (!note.shown || !/progress/.test(note.text)) fail(`no word about progress without storage (note: "${note.text}")`);
  await player.snap('storage-refused');
  await player.tapText('Accept');
  await player.waitForText('PLAY', 60);
  const notes = await page.evaluate(() => document.querySelectorAll('#note').length);
  if (notes !== 1) fail('the note about storage shows more than once');
  if (problems.length) fail('the page reported errors: ' + problems.join('; '));
  log('without storage: plays on and says once that progress cannot be kept');
  await page.close();
}

// No WebAssembly: a plain page that says so.
async function noWebAssembly(context, url) {
  const { page } = await newPhonePage(context, () => {
    delete window.WebAssembly;
  });
  await page.goto(url, { waitUntil: 'load' });
  await sleep(500);
  const shown = await page.$eval('#unsupported', (n) => getComputedStyle(n).display !== 'none' && n.textContent);
  if (!shown || !/WebAssembly/.test(shown)) fail('a browser without WebAssembly gets no plain message');
  await page.screenshot({ path: path.join(out, 'no-webassembly.png') });
  log('without WebAssembly: a plain page says so');
  await page.close();
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  for (const f of fs.readdirSync(out)) if (f.endsWith('.png')) fs.rmSync(path.join(out, f));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-web-test-'));
  const { server, url } = await serve(site);
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
  });
  const timer = setTimeout(() => {
    console.error('web-test: FAILED: took longer than 8 minutes');
    process.exit(1);
  }, deadline - Date.now());
  let passed = 0;
  let failed = 0;
  try {
    for (const [name, scenario] of [
      ['play level 1 by touch and reload', playAndReload],
      ['storage refused', refusedStorage],
      ['no WebAssembly', noWebAssembly],
    ]) {
      const context = name.startsWith('play') ? browser.defaultBrowserContext() : await browser.createBrowserContext();
      try {
        await scenario(context, url);
        passed++;
      } catch (e) {
        failed++;
        console.error(`web-test: FAILED: ${name}: ${e.message}`);
      }
    }
  } finally {
    clearTimeout(timer);
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`web-test: ${passed} passed, ${failed} failed`);
  return failed;
}

main().then(
  (failed) => process.exit(failed ? 1 : 0),
  (e) => {
    console.error('web-test: FAILED:', e.message);
    process.exit(1);
  },
);
