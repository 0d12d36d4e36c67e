// Opens the level dashboard in headless Chromium, waits for its figures and
// prints the table as JSON; a screenshot goes to the path given.
//
// usage: node dashboard.mjs URL USER PASSWORD SPKI_SHA256 SCREENSHOT
// The collector's certificate is pinned by its key (SPKI) rather than trusted blindly.
import puppeteer from 'puppeteer-core';

const [url, user, password, spki, shot] = process.argv.slice(2);
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         `--ignore-certificate-errors-spki-list=${spki}`],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 1100 });
  await page.authenticate({ username: user, password });
  const errors = [];
  page.on('pageerror', e => errors.push(String(e)));
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('requestfailed', r => errors.push(`${r.url()}: ${r.failure()?.errorText}`));
  await page.goto(url, { waitUntil: 'load', timeout: 60000 });
  try {
    await page.waitForFunction(() => document.body.dataset.ready, { timeout: 60000 });
  } catch (e) {
    console.error(`the page never said it was ready: ${errors.join('; ')}`);
    throw e;
  }
  const result = await page.evaluate(() => ({
    ready: document.body.dataset.ready,
    status: document.getElementById('status').textContent,
    charts: [...document.querySelectorAll('canvas')].map(c => c.width > 0 && c.height > 0 && !!window.Chart?.getChart(c)),
    rows: [...document.querySelectorAll('#levels tbody tr')].map(tr => [...tr.children].map(td => td.textContent)),
  }));
  result.errors = errors;
  await page.screenshot({ path: shot, fullPage: true });
  console.log(JSON.stringify(result));
} finally {
  await browser.close();
}
