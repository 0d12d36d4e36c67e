import puppeteer from 'puppeteer-core';
import { serve } from '/work/wt/web/tools/web/test/serve.mjs';
const { server, url } = await serve('/work/wt/web/build-web');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'], userDataDir: '/tmp/explore-profile' });
const page = await browser.newPage();
page.on('console', (m) => console.log('page:', m.text()));
page.on('pageerror', (e) => console.log('pageerror:', e.message));
await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
const t0 = Date.now();
await page.goto(url);
await page.waitForFunction(() => document.getElementById('loading').classList.contains('done'), { timeout: 60000 });
console.log('started in', Date.now() - t0, 'ms');
await new Promise((r) => setTimeout(r, 3000));
await page.screenshot({ path: '/tmp/web-1.png' });
const s = await page.evaluate(() => Module.pictolinkScreen());
console.log(s.width, s.height, s.items.filter((i) => i.text).map((i) => i.text).join(' | '));
await browser.close();
server.close();
