// The web build played in headless Chromium as a player on a phone would: by
// touch, from the consent dialog through level 1 to its win, then a reload that
// must bring back the level and the coins; installed and offline; the page
// hidden, the back gesture, the browser killed right after a win, a phone held
// sideways, a start that fails. The build is served through Debian's nginx with
// the README's configuration. Screenshots go to the output folder.
//
//   node play.mjs SITE_DIR OUT_DIR      (WEB_TEST_KILLS: how many kills, default 20;
//                                       WEB_TEST_KILL_LANES: how many at once, default 4)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Nginx } from './nginx.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web'));
const out = path.resolve(process.argv[3] || path.join(site, '..', 'build-web-test'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The kill rounds prove the save, not the drawing: the same phone at pixel ratio 1
// draws a ninth of the pixels, so several rounds share a small machine.
const KILL_PHONE = { ...PHONE, deviceScaleFactor: 1 };
const TABLET = { width: 1366, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };
const SIDEWAYS_PHONE = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const MOBILE_UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36';
const KILLS = Number(process.env.WEB_TEST_KILLS || 20);
// How many of the kill rounds run at once, each in a browser of its own.
const KILL_LANES = Number(process.env.WEB_TEST_KILL_LANES || 4);
const LAUNCH_ARGS = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
const deadline = Date.now() + 14 * 60 * 1000; // the whole run, whatever happens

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
  constructor(page, scenario, dpr = 0) {
    this.page = page;
    this.scenario = scenario;
    this.shot = 0;
    this.dpr = dpr; // when set, every screenshot also notes the texts under 12 CSS px
    this.small = new Set();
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
  // Texts on screen smaller than 12 CSS px (the report gives drawable pixels).
  async smallTexts(dpr) {
    const s = await this.screen();
    return s.items.filter((i) => i.text && i.text.trim() && i.alpha > 0.5 && i.px / dpr < 12).map((i) => `"${i.text}" ${(i.px / dpr).toFixed(1)} px`);
  }
  async snap(name) {
    if (this.dpr) for (const t of await this.smallTexts(this.dpr)) this.small.add(t);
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

async function newPhonePage(context, beforeLoad, viewport = PHONE, ...beforeLoadArgs) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message + (process.env.WEB_TEST_STACKS ? '\n' + e.stack : '')));
  if (process.env.WEB_TEST_CONSOLE) page.on('console', (m) => log('page:', m.text()));
  await page.emulate({ viewport, userAgent: MOBILE_UA });
  // Every breach of the page's policy is kept for the test to read.
  await page.evaluateOnNewDocument(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__violations.push(`${e.violatedDirective} ${e.blockedURI || ''}`.trim()),
    );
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
  // Counts the page's requests for notification permission (asked after a win, never at start).
  await page.evaluateOnNewDocument(() => {
    window.__askedNotifications = 0;
    if (typeof Notification === 'undefined') return;
    const ask = Notification.requestPermission.bind(Notification);
    Notification.requestPermission = (...a) => {
      window.__askedNotifications++;
      return ask(...a);
    };
  });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, ...beforeLoadArgs);
  return { page, problems };
}

async function openGame(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('done'), {
    timeout: 120000,
  });
}

// How long after the first present the save was made (ms): a first visit's consent
// screen needs none, so its first frame runs no SQLite; null when the save was opened
// before it (a return visit).
const saveMadeAfterPresent = (page) =>
  page.evaluate(() => {
    const at = (name) => performance.getEntriesByName('pictolink:' + name)[0]?.startTime;
    const made = at('save-made');
    return made === undefined ? null : made - at('first-present');
  });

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

// Every board of the level, by touch, until the win shows.
async function winLevel(player) {
  let boardsPlayed = 0;
  for (let round = 0; round < 30; round++) {
    const linked = await linkBoard(player);
    if (linked.length) {
      boardsPlayed++;
      log(`${player.scenario}: board ${boardsPlayed}: linked ${linked.join(' ')}`);
      if (boardsPlayed === 1) await player.snap('first-board-linked');
    }
    if ((await player.screen()).items.find((i) => i.text === 'LEVEL COMPLETE!' && i.alpha > 0.5)) return;
    await sleep(1000);
  }
  await player.snap('no-win');
  fail(`no win after ${boardsPlayed} boards; the screen shows: ${(await player.texts()).join(' | ')}`);
}

// From the consent dialog (or the menu, on a later visit) into level `level`.
async function toLevel(player, level, { consent = true } = {}) {
  if (consent) await player.tapText('Accept', 60);
  await player.waitForText('PLAY', 60);
  await sleep(800);
  await player.tapText('PLAY');
  await player.waitForText(`LEVEL ${level}`, 60);
  await sleep(1200);
}

const audioState = (page) =>
  page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));

// Hidden behind another tab, the game's sound stops with its AudioContext, and it
// comes back when the tab does.
async function hiddenTab(context, page, player) {
  if ((await audioState(page)) !== 'running') fail('no sound running before the tab is hidden');
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
  await sleep(300);
  const hidden = await audioState(page);
  const framesAt = await page.evaluate(() => window.__frames);
  await sleep(1500);
  const frames = (await page.evaluate(() => window.__frames)) - framesAt;
  await page.bringToFront();
  await other.close();
  await page.waitForFunction(() => document.visibilityState === 'visible', { timeout: 10000 });
  await sleep(500);
  const back = await audioState(page);
  log(`hidden tab: sound ${hidden}, ${frames} frames in 1.5 s; shown again: sound ${back}`);
  if (hidden !== 'suspended') fail(`the hidden tab's sound is "${hidden}", not suspended`);
  if (back !== 'running') fail(`the sound is "${back}" after the tab shows again`);
  await player.snap('shown-again');
}

// The phone's back gesture on the menu opens the leave prompt; the next one closes it.
async function backGesture(page, player) {
  const depth = await page.evaluate(() => history.length);
  await page.evaluate(() => history.back());
  await player.waitForText('LEAVE', 10);
  await sleep(600);
  await player.snap('back-opens-leave-prompt');
  await page.evaluate(() => history.back());
  await player.waitFor('the leave prompt to close', (s) => !s.items.some((i) => i.text === 'LEAVE' && i.alpha > 0.5), 10);
  await sleep(600);
  await player.snap('back-closes-leave-prompt');
  if (!new URL(page.url()).pathname.endsWith('/')) fail(`the back gesture left the page for ${page.url()}`);
  if ((await page.evaluate(() => history.length)) !== depth) fail('the back gesture piled up history entries');
  log('back gesture: opens the leave prompt, then closes it; the page stays');
}

// Consent, menu, level 1 won by touch; a reload brings back the level and the coins.
async function playAndReload(context, server) {
  const url = server.url;
  const { page, problems } = await newPhonePage(context);
  const player = new Player(page, 'play', PHONE.deviceScaleFactor);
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
  const made = await saveMadeAfterPresent(page);
  if (made === null || !(made > 0)) fail(`a first visit's save was made ${made} ms after the first present, not after it`);
  log(`first visit: the save made ${Math.round(made)} ms after the first present`);
  await stillScreenIsQuiet(page, player, 'consent dialog');
  await player.tapText('Accept');
  if ((await page.evaluate(() => window.__askedNotifications)) !== 0) fail('notifications asked for at start');
  const audio = await audioState(page);
  if (audio !== 'running') fail(`sound is "${audio}" after the first tap`);

  await player.waitForText('PLAY', 60);
  await sleep(1500);
  await player.snap('menu');
  const coinsBefore = await menuCoins(player);
  if ((await page.evaluate(() => typeof window.pictolinkPersisted)) !== 'undefined') fail('persistent storage asked for before any win');
  await stillScreenIsQuiet(page, player, 'menu');
  await hiddenTab(context, page, player);
  await backGesture(page, player);

  await player.tapText('PLAY');
  await player.waitForText('LEVEL 1', 60);
  await sleep(1500);
  await player.snap('level-1');
  if ((await page.evaluate(() => window.__askedNotifications)) !== 0) fail('notifications asked for before any win');
  await winLevel(player);
  await sleep(1500);
  await player.snap('level-1-won');
  await saveSettled(page);
  // Asked for after the win, never before (the page notes the browser's answer).
  const asked = await page.waitForFunction(() => typeof window.pictolinkPersisted === 'boolean', { timeout: 10000 }).then(
    () => page.evaluate(() => window.pictolinkPersisted),
    () => fail('no request for persistent storage after the win'),
  );
  log(`after the win: persistent storage asked for; the browser ${asked ? 'granted it' : 'declined (as headless Chromium does)'}`);
  await player.tapText('NEXT');
  await player.waitForText('LEVEL 2', 60);
  const askedNotifications = await page.evaluate(() => window.__askedNotifications);
  if (askedNotifications !== 1) fail(`notifications asked for ${askedNotifications} times after the win, not once`);
  log('notifications: asked for once, on a tap after the win, never before');

  log('reloading');
  await openGame(page, url);
  if ((await saveMadeAfterPresent(page)) !== null) fail('a return visit made its save late, not at the start');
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
  if (player.small.size) fail('texts under 12 CSS px: ' + [...player.small].join('; '));
  const violations = await page.evaluate(() => window.__violations);
  if (violations.length) fail('the page broke its own policy: ' + violations.join('; '));
  if (problems.length) fail('the page reported errors: ' + problems.join('; '));
  await page.close();
}

// The install criteria (manifest, icons, a service worker that controls the page
// and holds every file), the policy in force, then level 1 played with the site
// offline.
async function installAndOffline(context, server) {
  const { page, problems } = await newPhonePage(context);
  const player = new Player(page, 'offline');
  const response = await page.goto(server.url, { waitUntil: 'load' });
  const policy = response.headers()['content-security-policy'] || '';
  if (!/script-src 'self' 'wasm-unsafe-eval'(;|$)/.test(policy) || /unsafe-eval'|unsafe-inline/.test(policy.replace("'wasm-unsafe-eval'", '')))
    fail(`the page is served with the policy "${policy}"`);
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('done'), { timeout: 120000 });

  const install = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const manifest = await (await fetch(link.href)).json();
    const size = (src) =>
      new Promise((resolve) => {
        const im = new Image();
        im.onload = () => resolve(`${im.naturalWidth}x${im.naturalHeight}`);
        im.onerror = () => resolve('broken');
        im.src = new URL(src, link.href).href;
      });
    const icons = [];
    for (const i of manifest.icons) icons.push({ sizes: i.sizes, purpose: i.purpose || 'any', real: await size(i.src) });
    const apple = document.querySelector('link[rel=apple-touch-icon]');
    return { manifest, icons, apple: apple ? await size(apple.href) : 'none' };
  });
  const m = install.manifest;
  if (m.name !== 'Pictolink' || !m.short_name || m.display !== 'standalone' || m.orientation !== 'portrait' || !m.start_url || !m.theme_color || !m.background_color)
    fail('the manifest lacks what installing needs: ' + JSON.stringify(m));
  for (const want of [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]) {
    const icon = install.icons.find((i) => i.sizes === want[0] && i.purpose === want[1]);
    if (!icon || icon.real !== want[0]) fail(`no ${want[1]} icon of ${want[0]} (icons: ${JSON.stringify(install.icons)})`);
  }
  if (install.apple !== '180x180') fail(`the apple-touch-icon is ${install.apple}`);

  // The worker controls the page and holds this version whole.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
  const cached = await page.evaluate(async () => {
    const version = document.querySelector('meta[name=pictolink-version]').content;
    const cache = await caches.open('pictolink-' + version);
    const names = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
    return { version, names, all: await caches.keys() };
  });
  for (const f of ['index.html', 'manifest.webmanifest', 'icon-192.png', ...fs.readdirSync(site).filter((f) => /\.[0-9a-f]{12}\.(js|wasm|data|css|ttf)$/.test(f))])
    if (!cached.names.includes(f)) fail(`the service worker's copy lacks ${f} (it has ${cached.names.join(' ')})`);
  log(`installable: manifest, icons 192/512/maskable, apple-touch-icon, worker with ${cached.names.length} files of version ${cached.version}`);
  await player.snap('installed');

  // The policy blocks what it must: a script written into the page does not run.
  const blocked = await page.evaluate(async () => {
    const before = window.__violations.length;
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(s);
    await new Promise((r) => setTimeout(r, 300));
    return { ran: !!window.__inlineRan, before, after: window.__violations.length };
  });
  if (blocked.before !== 0) fail('the page broke its own policy: ' + (await page.evaluate(() => window.__violations.join('; '))));
  // One report for each copy of the policy (the header's and the page's own).
  if (blocked.ran || blocked.after < 1) fail(`an inline script ran (${JSON.stringify(blocked)}): the policy is not in force`);
  log('policy: in force, no violation by the game, an inline script blocked');

  await server.stop();
  log('site offline; reloading');
  const problemsBefore = problems.length;
  await openGame(page, server.url);
  await player.waitForText('Accept', 60);
  await player.snap('offline-consent');
  await toLevel(player, 1);
  // Its wallpaper is one of the parts streamed after the first frame: the worker has it too.
  await player.waitFor('the streamed wallpaper offline', (s) => s.items.some((i) => i.picture === 'wallpapers/wp0'), 30);
  await player.snap('offline-level-1');
  await winLevel(player);
  await sleep(1000);
  await player.snap('offline-level-1-won');
  await server.start();
  log('offline: level 1 played and won from the service worker');
  if (problems.length > problemsBefore) fail('the offline page reported errors: ' + problems.slice(problemsBefore).join('; '));
  await page.close();
}

// What the page downloaded before the game's first frame (response bytes, as sent),
// and which of the parts streamed after it had started by then.
const beforeFirstFrame = (page) =>
  page.evaluate(() => {
    const at = window.pictolinkFirstFrameAt;
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    let bytes = 0;
    const early = [];
    for (const e of entries) {
      if (e.responseEnd <= at) bytes += e.transferSize;
      if (/\/late-/.test(e.name) && e.startTime < at) early.push(e.name);
    }
    return { bytes, early, parts: window.pictolinkLate.parts.length };
  });
const FIRST_FRAME_BUDGET = 1.6 * 1048576;

// A first visit: only the first pack comes before the first frame, the rest
// streams after it. The level's wallpaper held back on the wire shows the
// waiting card in its place (never a hole or a broken picture), then itself.
async function firstVisit(context, server) {
  const { page, problems } = await newPhonePage(context);
  const player = new Player(page, 'first-visit');
  await page.setRequestInterception(true);
  const held = [];
  let holding = true;
  page.on('request', (r) => {
    if (holding && /\/late-wallpaper0\./.test(r.url())) held.push(r);
    else r.continue();
  });
  await openGame(page, server.url);
  const first = await beforeFirstFrame(page);
  log(`first visit: ${(first.bytes / 1048576).toFixed(2)} MB before the first frame; ${first.parts} parts after it`);
  if (first.bytes > FIRST_FRAME_BUDGET || first.bytes < 100000)
    fail(`${first.bytes} bytes came before the first frame (the budget is ${FIRST_FRAME_BUDGET})`);
  if (first.early.length) fail('parts fetched before the first frame: ' + first.early.join(' '));
  if (!first.parts) fail('the page streams nothing after the first frame');

  await toLevel(player, 1);
  const waiting = await player.waitFor('the waiting card', (s) => s.items.find((i) => i.picture === '#waiting' && i.w > 300));
  if ((await player.screen()).items.some((i) => i.picture === 'wallpapers/wp0')) fail('the wallpaper drawn before it came');
  if (!held.length) fail('the wallpaper was never asked for');
  await player.snap('waiting-wallpaper');
  log(`waiting card: ${Math.round(waiting.w)}x${Math.round(waiting.h)} where the wallpaper goes`);
  // The connection lost with the wallpaper on the wire: the card stays, the page says
  // why once, and the part comes when the connection is back.
  const said = [];
  page.on('console', (m) => said.push(m.text()));
  await page.setOfflineMode(true);
  holding = false;
  for (const r of held) r.abort('internetdisconnected');
  await sleep(2500);
  const offline = await player.screen();
  if (!offline.items.some((i) => i.picture === '#waiting')) fail('the waiting card went while offline');
  if (!said.some((t) => /offline: \d+ files of the game are not here yet/.test(t)))
    fail('offline, the page did not say why the wallpaper waits: ' + said.join(' | '));
  await page.setOfflineMode(false);
  await player.waitFor('the wallpaper', (s) =>
    s.items.some((i) => i.picture === 'wallpapers/wp0') && !s.items.some((i) => i.picture === '#waiting'),
  );
  await sleep(500);
  await player.snap('wallpaper-arrived');
  await page.waitForFunction(() => Object.keys(window.pictolinkLate.missing).length === 0, { timeout: 60000 });
  log('streamed: every part arrived; the wallpaper shows in place of its waiting card');
  if (problems.length) fail('the page reported errors: ' + problems.join('; '));
  await page.close();
}

// The game started with its own flags (as the desktop's command line), set on the
// page's Module before the game's script reads it.
function gameFlags(args) {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (v) => {
      if (v && typeof v === 'object' && !v.arguments) v.arguments = args;
      module = v;
    },
  });
}

// The drop game's rounds: the asking picture and the one that fits it (the first listed).
const sideGames = JSON.parse(fs.readFileSync(path.join(root, 'content/sidegames.json'), 'utf8'));
const dropRounds = (sideGames.drop || []).map((b) => ({
  title: b.title,
  rounds: b.rounds.map((r) => ({ who: r.picture, fits: r.pictures[0], all: [r.picture, ...r.pictures] })),
}));
const dropPictures = new Set(dropRounds.flatMap((b) => b.rounds.flatMap((r) => r.all)));
const pictureOf = (file) => file.replace(/^pictures\//, '').replace(/\.(svg|png)$/, '');
// The seed that draws the drop game for level 5 (the game's random source is seeded
// by --seed, so the same seed draws the same side game).
const DROP_SEED = 2;

// A side game whose pictures are still on the wire when its level opens: the parts
// that hold them are held back, the level's side game shows its waiting cards (no
// hole, no broken picture), then the parts come and the side game draws them and
// takes a move.
async function lateSideGame(context, server) {
  const { page, problems } = await newPhonePage(context, gameFlags, PHONE, ['--level', '5', '--seed', String(DROP_SEED)]);
  const player = new Player(page, 'late-side-game');
  const held = [];
  const heldPictures = new Set();
  let holding = true;
  let partFiles = null;
  await page.setRequestInterception(true);
  page.on('request', async (r) => {
    if (!holding || !/\/late-[^/]*\.data$/.test(new URL(r.url()).pathname)) return r.continue();
    partFiles ??= await page.evaluate(() => Object.fromEntries(window.pictolinkLate.parts.map((p) => [p.url, p.files.map((f) => f[0])])));
    const files = partFiles[new URL(r.url()).pathname.slice(1)] || [];
    if (!files.some((f) => dropPictures.has(pictureOf(f)))) return r.continue();
    held.push(r);
    for (const f of files) heldPictures.add(pictureOf(f));
  });
  await openGame(page, server.url);
  await toLevel(player, 5);
  await player.waitForText('Drag the picture that fits', 10).catch(async () =>
    fail(`seed ${DROP_SEED} no longer draws the drop game for level 5; the screen shows: ${(await player.texts()).join(' | ')}`),
  );
  const titles = new Set(await player.texts());
  const board = dropRounds.find((b) => titles.has(b.title));
  if (!board) fail('the drop game shows none of its boards\' titles');
  const round = board.rounds[0];
  const drawn = (s, name) => s.items.find((i) => i.picture === name && i.alpha > 0.9 && i.w > 40);
  // Waiting cards on the side game's panel: under its title, over the HINT button.
  const sideCards = (s) => {
    const top = s.items.find((i) => i.text === board.title);
    const bottom = s.items.find((i) => i.text === 'HINT');
    return s.items.filter(
      (i) => i.picture === '#waiting' && i.alpha > 0.5 && i.w > 40 && top && i.y > top.y && (!bottom || i.y + i.h < bottom.y),
    );
  };
  // The round's pictures that were not in the first pack: their parts are held.
  const late = round.all.filter((n) => heldPictures.has(n));
  if (!late.length) fail(`none of the pictures of "${board.title}" is held back (held: ${held.length} parts)`);
  await player.waitFor('the side game\'s waiting cards', (s) => sideCards(s).length >= late.length);
  await sleep(500);
  const before = await player.screen();
  const early = late.filter((n) => drawn(before, n));
  if (early.length) fail(`drawn before their part came: ${early.join(' ')}`);
  await player.snap('waiting');
  log(`late side game: "${board.title}" shows ${sideCards(before).length} waiting cards for ${late.join(' ')}; ${held.length} parts held back`);

  holding = false;
  for (const r of held) r.continue();
  const shown = await player.waitFor('the side game\'s pictures', (s) => {
    const who = drawn(s, round.who), fits = drawn(s, round.fits);
    return who && fits && late.every((n) => drawn(s, n)) && !sideCards(s).length && { who, fits };
  });
  await sleep(500);
  await player.snap('arrived');
  // The move: the picture that fits dragged onto the drop zone under the asking one.
  const s = await player.screen();
  const zone = s.items
    .filter((i) => i.picture === '#circle' && Math.abs(i.x + i.w / 2 - (shown.who.x + shown.who.w / 2)) < 8 && i.y > shown.who.y + shown.who.h / 2)
    .sort((a, b) => a.y - b.y)[0];
  if (!zone) fail('no drop zone under the asking picture');
  await player.drag(shown.fits, zone, 16);
  const nextWho = board.rounds[1] && board.rounds[1].who;
  await player.waitFor('the drop to take', (now) => {
    const placed = now.items.find((i) => i.picture === round.fits && i.alpha > 0.9 && Math.abs(i.x + i.w / 2 - (zone.x + zone.w / 2)) < zone.w / 2 && Math.abs(i.y + i.h / 2 - (zone.y + zone.h / 2)) < zone.h / 2);
    return placed || (nextWho && drawn(now, nextWho));
  }, 15);
  await player.snap('moved');
  log(`late side game: the pictures came, ${round.fits} dropped on ${round.who}`);
  if (problems.length) fail('the page reported errors: ' + problems.join('; '));
  await page.close();
}

// The browser process killed 1 to 100 ms after the page reports the win kept in
// its storage; the next start must open the next level, which is played and won
// for the next kill. A profile plays levels 1 to 3 (the boards a finger plays the
// same way), then a fresh one starts over. The rounds run a few at a time, each
// lane a browser of its own with its own profile (its own storage): most of a
// round is the consent's loading bar and the level's animations, which leave the
// machine mostly idle at pixel ratio 1. The kill moments are spread evenly over 1 to 100 ms, counted
// from the moment the page reports the commit.
async function killsAfterTheWin(_context, server) {
  const delays = Array.from({ length: KILLS }, (_, i) => (KILLS > 1 ? 1 + Math.round((99 * i) / (KILLS - 1)) : 1 + Math.floor(Math.random() * 100)));
  for (let i = delays.length - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    [delays[i], delays[j]] = [delays[j], delays[i]];
  }
  const rounds = []; // [asked, landed] ms after the commit
  let next = 0;
  let stop = false;

  async function lane(n) {
    let profile = null;
    let browser = null;
    let player = null;
    let level = 1;
    const open = async (consent) => {
      browser = await launch(profile);
      const { page } = await newPhonePage(browser.defaultBrowserContext(), null, KILL_PHONE);
      player = new Player(page, `kill-${n}-level-${level}`);
      await openGame(page, server.url);
      await toLevel(player, level, { consent });
    };
    const fresh = async () => {
      if (browser) await browser.close().catch(() => {});
      if (profile) fs.rmSync(profile, { recursive: true, force: true });
      browser = profile = null;
    };
    try {
      while (!stop && next < KILLS) {
        const round = ++next;
        const delay = delays[round - 1];
        if (!profile) {
          profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-kill-'));
          level = 1;
          await open(true);
        }
        const page = player.page;
        // The moment the page says its storage holds the next level (its clock is
        // this machine's): the kill follows `delay` ms after it.
        let killedAt;
        const killed = new Promise((resolve) => (killedAt = resolve));
        const b = browser;
        await page.exposeFunction('__kept', (committedAt) => {
          setTimeout(() => {
            const landed = Date.now() - committedAt;
            b.process().kill('SIGKILL');
            killedAt(landed);
          }, Math.max(0, committedAt + delay - Date.now()));
        });
        await page.evaluate((nextLevel) => {
          Module.onSaveDurable = () => {
            if (Module.pictolinkStoreInt('levelNo') >= nextLevel && !window.__told) {
              window.__told = true;
              window.__kept(Date.now());
            }
          };
        }, level + 1);
        const played = winLevel(player).then(
          () => sleep(30000),
          (e) => e,
        );
        const landed = await Promise.race([killed, played]);
        if (typeof landed !== 'number') fail(`lane ${n}, level ${level}: the win was never reported kept` + (landed ? ': ' + landed.message : ''));
        const proc = b.process();
        if (proc.exitCode === null && proc.signalCode === null) await new Promise((r) => proc.once('exit', r));
        level++;
        await open(false); // fails unless the next start opens the next level
        if (round <= 2) {
          await sleep(2000); // the board deals its rows
          await player.snap(`level-${level}-after-kill`);
        }
        rounds.push([delay, landed]);
        if (level > 3) await fresh();
      }
    } catch (e) {
      stop = true;
      throw e;
    } finally {
      await fresh();
    }
  }

  const lanes = Math.max(1, Math.min(KILL_LANES, KILLS));
  const ends = await Promise.allSettled(Array.from({ length: lanes }, (_, i) => lane(i + 1)));
  const lost = ends.filter((e) => e.status === 'rejected').map((e) => e.reason.message);
  if (lost.length) fail(lost.join('; '));
  if (rounds.length !== KILLS) fail(`${rounds.length} of ${KILLS} rounds played`);
  const landed = rounds.map((r) => r[1]).sort((a, b) => a - b);
  // A timer on a busy machine may fire late: such a kill still came after the commit,
  // later than asked; the log says how many.
  const late = rounds.filter(([asked, at]) => at > asked + 10).length;
  log(
    `kills: ${rounds.length} of ${KILLS} kept the win (${lanes} at a time), killed ${landed[0]} to ${landed[landed.length - 1]} ms ` +
      `after the commit (asked, landed: ${rounds.map((r) => r.join('/')).join(', ')})` +
      (late ? `; ${late} landed over 10 ms later than asked on this busy machine` : ''),
  );
}

// A new version deployed while the game is installed: the next visit still plays
// the old one whole while the new one downloads; the start after that switches to
// the new one whole, and the old copy goes.
async function versionSwitch(context, server) {
  const v2 = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-v2-'));
  fs.chmodSync(v2, 0o755); // nginx's workers read it as another user
  const next = new Nginx(v2);
  try {
    execFileSync('python3', [path.join(root, 'tools/web/site.py'), path.join(site, '.cmake/game'), v2, '--stamp', 'next', '--uncompressed'], {
      stdio: 'ignore',
    });
    const { page, problems } = await newPhonePage(context);
    const seen = async () =>
      page.evaluate(() => ({
        version: document.querySelector('meta[name=pictolink-version]').content,
        scripts: performance
          .getEntriesByType('resource')
          .map((e) => new URL(e.name).pathname.slice(1))
          .filter((n) => /\.(js|wasm|data|css)$/.test(n)),
      }));
    const filesOf = (dir) => new Set(fs.readdirSync(dir).filter((f) => !f.startsWith('.')));
    const mixed = (what, dir) => what.scripts.filter((n) => !filesOf(dir).has(n));
    await openGame(page, server.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
    const first = await seen();

    await server.stop();
    next.port = server.port; // the same site to the browser
    next.started = true;
    await next.start();
    // Each start plays one version whole; the new one within a few starts (the
    // first after the deploy downloads it while the old one plays).
    let after = null;
    const versions = [];
    for (let start = 0; start < 4; start++) {
      await openGame(page, next.url);
      const now = await seen();
      versions.push(now.version);
      if (process.env.WEB_TEST_CONSOLE) log('start', start, JSON.stringify(now), await page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return JSON.stringify({ active: !!r.active, waiting: !!r.waiting, installing: !!r.installing, caches: await caches.keys() });
      }));
      const dir = now.version === first.version ? site : v2;
      if (mixed(now, dir).length) fail(`a start mixed versions: ${JSON.stringify(now)}`);
      if (now.version !== first.version) {
        after = now;
        break;
      }
      await page
        .waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting, { timeout: 60000 })
        .catch(() => {});
    }
    if (!after) fail(`the new version never took over (starts: ${versions.join(' ')})`);
    log(`version switch: starts played ${versions.join(', ')}, each whole`);
    await new Player(page, 'version').snap('new-version');
    if (problems.length) fail('the page reported errors: ' + problems.join('; '));
    await page.close();
    // With no page of the old version left, the next start lets the new worker in; the old copy goes.
    const again = await newPhonePage(context);
    await openGame(again.page, next.url);
    const kept = await again.page
      .waitForFunction(async (v) => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === 'pictolink-' + v && names;
      }, { timeout: 30000 }, after.version)
      .then(() => true, () => false);
    if (!kept) fail(`copies kept after the switch: ${(await again.page.evaluate(() => caches.keys())).join(' ')}`);
    log(`version switch: ${after.version} took over at a start; the old copy is gone`);
    await again.page.close();
  } finally {
    await next.close();
    fs.rmSync(v2, { recursive: true, force: true });
    if (!server.proc) await server.start();
  }
}

// A phone held sideways gets the prompt to turn it; a tablet keeps the upright column.
async function shapes(context, server) {
  for (const [name, viewport, prompt] of [
    ['sideways-phone', SIDEWAYS_PHONE, true],
    ['tablet-landscape', TABLET, false],
  ]) {
    const { page, problems } = await newPhonePage(context, null, viewport);
    const player = new Player(page, name);
    await openGame(page, server.url);
    await player.waitForText('Accept', 60);
    await sleep(800);
    const shown = await page.$eval('#rotate', (n) => getComputedStyle(n).display !== 'none');
    await player.snap(prompt ? 'rotate-prompt' : 'upright-column');
    if (shown !== prompt) fail(`${name}: the rotate prompt is ${shown ? 'shown' : 'not shown'}`);
    if (problems.length) fail('the page reported errors: ' + problems.join('; '));
    await page.close();
  }
  log('shapes: the rotate prompt on a phone held sideways, none on a tablet');
}

// A start that fails (here the WebAssembly file is missing) says so within 10 s.
async function failedStart(context, server) {
  const { page } = await newPhonePage(context);
  await page.setRequestInterception(true);
  page.on('request', (r) => (r.url().endsWith('.wasm') ? r.respond({ status: 404, body: 'gone' }) : r.continue()));
  const t0 = Date.now();
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('failed'), { timeout: 10000 }).catch(() => {});
  const took = Date.now() - t0;
  const text = await page.$eval('#status', (n) => n.textContent);
  const retry = await page.$eval('#retry', (n) => getComputedStyle(n).display !== 'none');
  await page.screenshot({ path: path.join(out, 'failed-start.png') });
  if (!/could not start/.test(text) || !retry) fail(`a failed start shows "${text}" after ${took} ms`);
  if (took > 10000) fail(`a failed start took ${took} ms to say so`);
  log(`failed start: "${text}" after ${took} ms`);
  await page.close();
}

// Storage refused (private browsing in some browsers): the game plays and says
// so once; nothing is kept for the next visit.
async function refusedStorage(context, server) {
  const { page, problems } = await newPhonePage(context, () => {
    Object.defineProperty(window, 'indexedDB', { get: () => undefined });
  });
  const player = new Player(page, 'no-storage');
  await openGame(page, server.url);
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

// A reminder that falls due while the page is hidden shows through the service
// worker, as phones' browsers require, once the player has allowed notifications.
// The page's clock (Date.now, which the game's clock reads) is moved on past the
// reminders the pause path scheduled.
async function reminderWhileHidden(context, server) {
  await context.overridePermissions(new URL(server.url).origin, ['notifications']);
  // A Monday noon (UTC), far from the weekly reminders' Friday and Saturday evenings.
  const monday = Date.UTC(2027, 0, 4, 12);
  const { page, problems } = await newPhonePage(
    context,
    (start) => {
      const now = Date.now.bind(Date);
      const from = now();
      window.__ahead = 0;
      Date.now = () => start + (now() - from) + window.__ahead;
    },
    PHONE,
    monday,
  );
  const player = new Player(page, 'reminder');
  await openGame(page, server.url);
  await player.tapText('Accept');
  await player.waitForText('PLAY', 60);
  await page.waitForFunction(() => !!Module.workerRegistration, { timeout: 30000 });
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
  await sleep(500);
  const before = await page.evaluate(async () => (await Module.workerRegistration.getNotifications()).map((n) => `${n.title}: ${n.body}`));
  if (before.length) fail(`notifications shown before any was due: ${before.join("; ")}`);
  // A day and an hour later: the first one-time reminder is due.
  await page.evaluate(() => { window.__ahead = 25 * 3600 * 1000; });
  const t0 = Date.now();
  const shown = await page
    .waitForFunction(async () => (await Module.workerRegistration.getNotifications()).length > 0, { timeout: 40000, polling: 500 })
    .then(
      () => page.evaluate(async () => (await Module.workerRegistration.getNotifications()).map((n) => `${n.title}: ${n.body}`)),
      () => fail('no reminder shown through the service worker while the page was hidden'),
    );
  log(`reminder while hidden: ${shown.length} shown through the worker ${Math.round((Date.now() - t0) / 1000)} s after it fell due: ${shown[0]}`);
  await page.bringToFront();
  await other.close();
  if (problems.length) fail('the page reported errors: ' + problems.join('; '));
  await page.close();
}

// No WebAssembly: a plain page that says so.
async function noWebAssembly(context, server) {
  const { page } = await newPhonePage(context, () => {
    delete window.WebAssembly;
  });
  await page.goto(server.url, { waitUntil: 'load' });
  await sleep(500);
  const shown = await page.$eval('#unsupported', (n) => getComputedStyle(n).display !== 'none' && n.textContent);
  if (!shown || !/WebAssembly/.test(shown)) fail('a browser without WebAssembly gets no plain message');
  await page.screenshot({ path: path.join(out, 'no-webassembly.png') });
  log('without WebAssembly: a plain page says so');
  await page.close();
}

function launch(profile) {
  return puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args: LAUNCH_ARGS });
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  for (const f of fs.readdirSync(out)) if (f.endsWith('.png')) fs.rmSync(path.join(out, f));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-web-test-'));
  const server = new Nginx(site);
  await server.start();
  log('serving', site, 'through nginx at', server.url);
  const browser = await launch(profile);
  const timer = setTimeout(() => {
    console.error('web-test: FAILED: took longer than 14 minutes');
    process.exit(1);
  }, deadline - Date.now());
  let passed = 0;
  let failed = 0;
  const only = process.env.WEB_TEST_ONLY;
  try {
    for (const [name, scenario] of [
      ['play level 1 by touch and reload', playAndReload],
      ['first visit streams the rest', firstVisit],
      ['a side game that arrives late', lateSideGame],
      ['installable and offline', installAndOffline],
      ['new version', versionSwitch],
      ['killed after the win', killsAfterTheWin],
      ['phone sideways and tablet', shapes],
      ['failed start', failedStart],
      ['reminder while hidden', reminderWhileHidden],
      ['storage refused', refusedStorage],
      ['no WebAssembly', noWebAssembly],
    ]) {
      if (only && !name.includes(only)) continue;
      const context = name.startsWith('play') ? browser.defaultBrowserContext() : await browser.createBrowserContext();
      const t0 = Date.now();
      try {
        await scenario(context, server);
        passed++;
        log(`passed: ${name} (${Math.round((Date.now() - t0) / 1000)} s)`);
      } catch (e) {
        failed++;
        console.error(`web-test: FAILED: ${name}: ${e.message}`);
      }
      if (context !== browser.defaultBrowserContext()) await context.close().catch(() => {});
    }
  } finally {
    clearTimeout(timer);
    await browser.close();
    await server.close();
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
