// SPDX-License-Identifier: MIT
// Opens a web page of help screens in a real browser (Chromium's headless
// shell, driven by puppeteer-core) and prints what it shows as JSON:
//
//   requests  every address the page asked for, once with its content
//             policy set aside (each is refused but its own)
//   shown     after loading and then after each key, the screens shown: their
//             labels and text
//   cells     the first shown screen's rows: each row's text and the box of
//             each of its characters, in CSS pixels of the screenshot
//   noScript  with scripts off, every screen shown: labels and text
//
// and saves a screenshot of the first shown screen as SHOT.png.
//
//     node web_page.js CHROMIUM PAGE.html SHOT.png KEY...
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');

async function shownScreens(page) {
  return page.evaluate(() => [...document.querySelectorAll('section')]
    .filter((section) => section.checkVisibility())
    .map((section) => ({ label: section.getAttribute('aria-label'), text: section.textContent })));
}

// Each character's box, from a range around it: the cells as laid out.
async function cells(page) {
  return page.evaluate(() => {
    const pre = [...document.querySelectorAll('section')].find((section) => section.checkVisibility())
      .querySelector('pre');
    const rows = [{ text: '', boxes: [] }];
    const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let offset = 0; offset < node.data.length; ++offset) {
        const character = node.data[offset];
        if (character === '\n') {
          rows.push({ text: '', boxes: [] });
          continue;
        }
        range.setStart(node, offset);
        range.setEnd(node, offset + 1);
        const box = range.getBoundingClientRect();
        const row = rows[rows.length - 1];
        row.text += character;
        row.boxes.push([box.left, box.top, box.width, box.height]);
      }
    }
    return rows;
  });
}

async function openPage(browser, url, requests, { scripts = true, policy = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 500, deviceScaleFactor: 1 });
  await page.setJavaScriptEnabled(scripts);
  await page.setBypassCSP(!policy);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    requests.push(request.url());
    if (request.url() === url) request.continue();
    else request.abort();
  });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function main() {
  const [chromium, pageFile, shotFile, ...keys] = process.argv.slice(2);
  const url = pathToFileURL(path.resolve(pageFile)).href;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tomepeek-chromium-'));
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--no-first-run', '--disable-sync', `--user-data-dir=${profile}`];
  // The sandbox needs user namespaces that root does not get.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: 'shell', args });
  try {
    const requests = [];
    // The page's own policy would refuse a reference before it is asked
    // for: without it, what the page itself names shows.
    await openPage(browser, url, requests, { policy: false });
    const page = await openPage(browser, url, requests);
    const first = await cells(page);
    await page.screenshot({ path: shotFile });
    const shown = [await shownScreens(page)];
    for (const key of keys) {
      await page.keyboard.press(key);
      shown.push(await shownScreens(page));
    }
    const plain = await openPage(browser, url, requests, { scripts: false });
    const noScript = await shownScreens(plain);
    process.stdout.write(JSON.stringify({ requests, shown, cells: first, noScript }));
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => {
  process.stderr.write(`${error.stack || error}\n`);
  process.exit(1);
});
