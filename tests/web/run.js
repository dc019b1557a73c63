// The browser tests: GLYVANTA's page in Debian's Chromium, driven as a user
// would drive it, against what the headless host showed.
//
//   node tests/web/run.js SITE_FOLDER NATIVE_BUILD_FOLDER
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch, openPage } = require('./harness');
const { loadJourney, play, perform, expect, awaitPicture } = require('./journey');

const [site, build] = process.argv.slice(2);
if (!site || !build) {
  console.error('usage: node tests/web/run.js SITE_FOLDER NATIVE_BUILD_FOLDER');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glyvanta-web-'));
const expected = path.join(work, 'expected');
execFileSync(path.join(build, 'tests', 'glyvanta_web_expected'), [expected]);
// Pictures of failures stay here, and web_page.png, the README's picture of the page.
const keep = process.env.GLYVANTA_WEB_KEEP || path.join(build, 'web-test-pictures');
fs.mkdirSync(keep, { recursive: true });

const tests = [];
const test = (name, body) => tests.push({ name, body });

// A fresh browser (empty IndexedDB) with the page open, downloading into a folder;
// options.script, when given, runs in the page before any of the page's own.
async function withPage(body, options = {}) {
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  const browser = await launch(options);
  try {
    const page = await openPage(browser, server.url, downloads, options.script);
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await body(page, downloads);
    if (errors.length) throw new Error('errors on the page: ' + errors.join('; '));
  } finally {
    await browser.close();
  }
}

// Does `act` and waits until the page has downloaded `name` whole; its bytes.
async function downloadOf(page, folder, name, act) {
  const file = path.join(folder, name);
  if (fs.existsSync(file)) fs.unlinkSync(file);
  const done = page.downloaded(name);
  await act();
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${name} was not downloaded`)), 20000);
  });
  try {
    return fs.readFileSync(await Promise.race([done, late]));
  } finally {
    clearTimeout(timer);
  }
}

// Clicks a button of the page and waits for the file it downloads.
function download(page, folder, button, name) {
  return downloadOf(page, folder, name, () => page.click(button));
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// One 629-byte template record of `character`, ending in CR LF.
function assertRecords(bytes, characters) {
  assert(bytes.length === 629 * characters.length, `DataBase.dat has ${bytes.length} bytes, not ${629 * characters.length}`);
  for (let k = 0; k < characters.length; ++k) {
    const record = bytes.subarray(629 * k, 629 * (k + 1));
    assert(record[0] === characters.charCodeAt(k) && record[1] === 0x3d, `record ${k} is not of ${characters[k]}`);
    assert(record[627] === 13 && record[628] === 10, `record ${k} does not end in CR LF`);
  }
}

const journey = loadJourney(path.join(expected, 'journey'));
// The project's version, as the native build was configured with it.
const version = /^CMAKE_PROJECT_VERSION:STATIC=(.*)$/m.exec(fs.readFileSync(path.join(build, 'CMakeCache.txt'), 'utf8'))[1];

test('the whole journey shows the headless pictures and leaves the same files', async () => {
  await withPage(async (page, downloads) => {
    const title = await page.title();
    assert(title === 'GLYVANTA', `the page's title is ${title}`);
    const footer = await page.$eval('#version', (f) => f.textContent);
    assert(footer === `GLYVANTA ${version}`, `the page's footer says ${JSON.stringify(footer)}, not GLYVANTA ${version}`);
    // The README's picture of the page: the workbench once the L is recognised.
    const recognised = journey.findIndex((a, k) => k > 0 && journey[k - 1].kind === 'drag' && a.kind === 'click' &&
                                                   journey[k - 1].path[0][0] < 320);
    const after = async (k) => {
      if (k === recognised) await page.screenshot({ path: path.join(keep, 'web_page.png') });
    };
    await play(page, journey, { keep, name: 'journey', after });
    await page.waitForSelector('body.ended #start-again', { visible: true, timeout: 30000 });
    assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
    const user = await download(page, downloads, '#download-user', 'UserData.dat');
    const wanted = fs.readFileSync(path.join(expected, 'journey', 'UserData.dat'));
    assert(user.equals(wanted), `UserData.dat holds ${JSON.stringify(user.toString())}, not ${JSON.stringify(wanted.toString())}`);
    // Start again: the opening screen comes back, the files are kept.
    await page.click('#start-again');
    await play(page, journey, { to: 1, keep, name: 'again' });
    assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
  });
});

// The canvas's pixels in a box, as RGBA bytes.
function boxPixels(page, [left, top, right, bottom]) {
  return page.evaluate((l, t, w, h) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(l, t, w, h).data;
    return btoa(String.fromCharCode(...data));
  }, left, top, right - left + 1, bottom - top + 1);
}

// Every pixel of the screen but those in `box`, as boxes to leave out.
function allBut([left, top, right, bottom]) {
  return [[0, 0, 639, top - 1], [0, bottom + 1, 639, 479], [0, top, left - 1, bottom], [right + 1, top, 639, bottom]];
}

// A PNG file decoded by the browser, as RGB bytes.
async function decodePng(page, bytes) {
  const base64 = await page.evaluate(async (png) => {
    const blob = new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], { type: 'image/png' });
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let rgb = '';
    for (let k = 0; k < data.length; k += 4) rgb += String.fromCharCode(data[k], data[k + 1], data[k + 2]);
    return JSON.stringify({ width: bitmap.width, height: bitmap.height, rgb: btoa(rgb) });
  }, bytes.toString('base64'));
  const { width, height, rgb } = JSON.parse(base64);
  return { width, height, rgb: Buffer.from(rgb, 'base64') };
}

// Pixels where two RGB pictures differ, outside `ignore`.
function differing(a, b, ignore) {
  let count = 0;
  for (let y = 0; y < 480; ++y)
    for (let x = 0; x < 640; ++x) {
      if (ignore.some(([l, t, r, bt]) => x >= l && x <= r && y >= t && y <= bt)) continue;
      const k = 3 * (y * 640 + x);
      if (a[k] !== b[k] || a[k + 1] !== b[k + 1] || a[k + 2] !== b[k + 2]) ++count;
    }
  return count;
}

const arrowBox = ([x, y]) => [x, y, x + 11, y + 18];

test('screenshots come as GLYVANTA-0001.png, GLYVANTA-0002.png: the screen without the pointer', async () => {
  await withPage(async (page, downloads) => {
    await play(page, journey, { to: 1, keep, name: 'shot' });
    const menu = journey[0];
    const first = await download(page, downloads, '#screenshot', 'GLYVANTA-0001.png');
    const shot = await decodePng(page, first);
    assert(shot.width === 640 && shot.height === 480, `the screenshot is ${shot.width} x ${shot.height}`);
    // The arrow is no part of it: outside the arrow's box the menu, inside it no black outline.
    const count = differing(shot.rgb, menu.pixels, [arrowBox(menu.pointer)]);
    assert(count === 0, `the screenshot differs from the menu in ${count} pixels`);
    assert(differing(shot.rgb, menu.pixels, []) > 0, 'the screenshot shows the pointer');
    await page.focus('#screen');
    const second = await downloadOf(page, downloads, 'GLYVANTA-0002.png', () => page.keyboard.press('PrintScreen'));
    assert((await decodePng(page, second)).width === 640, 'PrtSc downloaded no picture of the screen');
  });
});

test('the screen scales by whole numbers with the page, and the pointer with it', async () => {
  await withPage(async (page) => {
    const size = () => page.$eval('#screen', (c) => [c.getBoundingClientRect().width, c.getBoundingClientRect().height]);
    let [w, h] = await size();
    assert(w === 640 && h === 480, `at 1024 x 768 the screen is ${w} x ${h}, not at scale 1`);
    await play(page, journey, { to: 1, keep, name: 'scaled' });
    await page.setViewport({ width: 1400, height: 1100 });
    await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 1280,
                               { timeout: 30000 });
    [w, h] = await size();
    assert(h === 960, `at 1400 x 1100 the screen is ${w} x ${h}, not at scale 2`);
    const smoothing = await page.$eval('#screen', (c) => getComputedStyle(c).imageRendering);
    assert(smoothing === 'pixelated', `the screen is drawn with image-rendering ${smoothing}`);
    // Main Program pressed at scale 2 opens the workbench.
    await play(page, journey, { from: 5, to: 6, keep, name: 'scaled' });
  });
});

test('a template taught survives a reload, even one during the success message', async () => {
  await withPage(async (page, downloads) => {
    const teach = async (wait) => {
      await play(page, journey, { to: 1, keep, name: 'persist' });
      await play(page, journey, { from: 5, to: 9, keep, name: 'persist' });
      await perform(page, journey[9]);
      await wait();
      await page.reload();
      await page.waitForSelector('body.graphics', { timeout: 30000 });
    };
    // The message window, as it is before Teach is pressed the second time.
    const messageBox = [61, 385, 404, 465];
    const before = journey[8].pixels;
    // Everything but the message window is left out of the comparison.
    const [l, t, r, b] = messageBox;
    const outside = [[0, 0, 639, t - 1], [0, b + 1, 639, 479], [0, t, l - 1, b], [r + 1, t, 639, b]];
    await teach(async () => {
      await expect(page, { pixels: before, ignore: outside });
      await page.waitForFunction(() => window.glyvantaDiffering() > 0, { polling: 'raf', timeout: 30000 });
    });
    assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
    await teach(() => awaitPicture(page, journey[9], 'persist-09', keep));
    assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'LL');
  });
});

test('a database loaded through the page is used, and downloading gives its bytes back', async () => {
  const loaded = loadJourney(path.join(expected, 'loaded'));
  const templates = path.join(expected, 'templates', 'DataBase.dat');
  await withPage(async (page, downloads) => {
    await page.waitForSelector('body.graphics', { timeout: 30000 });
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-db')]);
    await chooser.accept([templates]);
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('loaded'), { timeout: 30000 });
    const back = await download(page, downloads, '#download-db', 'DataBase.dat');
    assert(back.equals(fs.readFileSync(templates)), 'the downloaded DataBase.dat differs from the one loaded');
    await play(page, loaded, { keep, name: 'loaded' });
    const user = await download(page, downloads, '#download-user', 'UserData.dat');
    assert(user.toString() === 'L7', `recognition stored ${JSON.stringify(user.toString())}, not "L7"`);
  });
});

test('an L drawn by touch paints the ink the mouse paints; two fingers and the right button erase it', async () => {
  const touch = loadJourney(path.join(expected, 'touch'));
  const drawInterior = touch[4].ignore[touch[4].ignore.length - 1];
  await withPage(async (page) => {
    await play(page, touch, { to: 3, keep, name: 'touch' });
    const byMouse = await boxPixels(page, drawInterior);
    await play(page, touch, { from: 3, to: 5, device: 'touch', keep, name: 'touch' });
    const byTouch = await boxPixels(page, drawInterior);
    assert(byTouch === byMouse, 'the L drawn by touch differs from the one drawn with the mouse');
    // Two fingers along the same stroke: the right button, which erases.
    await perform(page, touch[4], 'twoFingers');
    const end = touch[4].path[touch[4].path.length - 1];
    const erased = { ...touch[3], ignore: [...allBut(drawInterior), arrowBox(end)] };
    await awaitPicture(page, erased, 'touch-erased', keep);
    // The mouse's right button erases as well.
    await play(page, touch, { from: 4, to: 5, keep, name: 'touch-mouse' });
    await perform(page, touch[4], 'right');
    await awaitPicture(page, erased, 'touch-right-button', keep);
  }, { args: ['--touch-events=enabled'] });
});

test('an extended key and a code page 437 character at the teach prompt do as on the desktop', async () => {
  const keys = loadJourney(path.join(expected, 'keys'));
  await withPage(async (page) => {
    await play(page, keys, { keep, name: 'keys' });
  });
});

// Where the browser lacks what the screen needs, the page says so as the
// console does on the desktop, and halts on a key.
for (const [lacking, reason, remove] of [
  ['a 2D canvas', 'This browser has no 2D canvas', 'HTMLCanvasElement.prototype.getContext = () => null;'],
  ['WebAssembly', 'This browser has no WebAssembly', 'delete window.WebAssembly;'],
]) {
  test(`without ${lacking} the page reports the graphics error and halts on a key`, async () => {
    const browser = await launch();
    try {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(remove);
      await page.goto(server.url);
      const shows = (text) => page.waitForFunction((t) => document.getElementById('console').textContent.includes(t),
                                                   { timeout: 30000 }, text);
      await shows('Graphics error: ' + reason);
      await shows('Press any key to halt:');
      await page.keyboard.press('x');
      await page.waitForSelector('body.ended #start-again', { visible: true, timeout: 30000 });
    } finally {
      await browser.close();
    }
  });
}

require('./devices').register({ test, withPage, assert, journey, keep });
require('./files_tests')({ test, withPage, download, assert, assertRecords, journey, keep, site, work,
                          url: () => server.url });
require('./templates_tests')({ test, withPage, download, assert, keep, work, build });
require('./buttons_tests')({ test, withPage, download, assert, assertRecords, journey, keep, work, site });

let server;
(async () => {
  server = await serve(site);
  const only = process.env.GLYVANTA_WEB_ONLY;
  // A few browsers at a time: each test has its own.
  const atOnce = Number(process.env.GLYVANTA_WEB_JOBS || 3);
  const queue = tests.filter(({ name }) => !only || name.includes(only));
  let failed = 0;
  const worker = async () => {
    for (let next = queue.shift(); next; next = queue.shift()) {
      const start = Date.now();
      try {
        await next.body();
        console.log(`PASS  ${next.name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
      } catch (error) {
        ++failed;
        console.log(`FAIL  ${next.name}: ${error.message}`);
      }
    }
  };
  await Promise.all(Array.from({ length: atOnce }, worker));
  server.stop();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(failed ? `web tests: ${failed} failed` : 'web tests: all passed');
  process.exit(failed ? 1 : 0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
